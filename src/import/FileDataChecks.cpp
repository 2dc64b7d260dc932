// Sections 6 to 9 of the pre-import checks: the animals this program does not import are
// excluded, the quality tallies and import dates made, the screening options applied and the
// totals of the commit stages counted. Rules: docs/import-checks.md.
#include "import/ImportModes.h"
#include "import/PreImportChecks.h"

#include "herd/ImportExclusion.h"
#include "import/CImportFile.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyanimals/MovementsTaken.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <algorithm>
#include <vector>

namespace import {

namespace {

// 31 December 9999 marks an open-ended movement; dates before 2 January 1990 are implausible.
const vb::Date kOpenEnded{vb::kMaxDateSerial};

vb::Date earliestPlausible()
{
    static const vb::Date date = vb::DateSerial(1990, 1, 2);
    return date;
}

// Serial 0 is how a missing date is held here, so anything above it counts as given.
bool isSet(const vb::Date &date)
{
    return date.serial > 0;
}

// Tallies 2 and 3 are raised one at a time from Empty.
void raise(vb::Variant &tally)
{
    tally = (tally.isEmpty() ? 0 : tally.toLong()) + 1;
}

struct FarmDates {
    vb::Date on, off; // latest entry ("B", "P") and latest exit ("X", "Y", "Z"); 0 when none
    bool onFarm = false; // after her last movement, a day's movements taken as every reader takes them
};

FarmDates farmDates(const veyanimals::CLivestock &animal)
{
    FarmDates dates;
    dates.onFarm = veyanimals::OnFarmAtEnd(animal.Movements);
    for (const veyanimals::CMovement &move : animal.Movements.Movements) {
        const QString &type = move.MoveType;
        vb::Date *latest = nullptr;
        if (type == QLatin1String("B") || type == QLatin1String("P"))
            latest = &dates.on;
        else if (type == QLatin1String("X") || type == QLatin1String("Y") || type == QLatin1String("Z"))
            latest = &dates.off;
        // Only a strictly later date replaces the one held, so the movements may come in any
        // order: exits on serials 45000, 45200 and 45100 leave 45200.
        if (latest && move.MoveDate.serial > latest->serial)
            *latest = move.MoveDate;
    }
    return dates;
}

bool screenedOut(const CImportFile &importer, const veyanimals::CLivestock &animal, const FarmDates &dates)
{
    if (isSet(dates.off)) {
        if (importer.ExcludeDeadSold)
            return true;
        // An unset ExcludeOffFarmTo is 0 and a set exit is above 0, so this test fails by itself
        // when the option is off. An animal who came back is kept by it whatever the date of her
        // last exit.
        if (!dates.onFarm && dates.off.serial <= importer.ExcludeOffFarmTo.serial)
            return true;
    }
    // The option is tested first because a limit of 0 would rule out every animal with a birth
    // date. A missing birth date is 0 and so is not later than a set limit.
    if (isSet(importer.ExcludeDOBFrom) && animal.DOB.serial > importer.ExcludeDOBFrom.serial)
        return true;
    return !importer.IncludeSexOnly.isEmpty() && !importer.IncludeSexOnly.contains(animal.Sex, Qt::CaseSensitive);
}

// Tallies 2 (uncalved females past 30 months) and 3 (implausible dates and ages) of an animal
// the screening keeps.
void countImplausible(PreImportCheckRun &run, const veyanimals::CLivestock &animal, const FarmDates &dates)
{
    const vb::Date today = run.today;
    if (dates.onFarm) {
        // A missing birth or entry date is 0, below the earliest plausible one, so it is tallied
        // like a wrong one. One animal can raise tally 3 more than once.
        if (animal.DOB.serial < earliestPlausible().serial || animal.DOB.serial > today.serial)
            raise(run.qualityTallies[3]);
        if (dates.on.serial > today.serial || dates.on.serial < earliestPlausible().serial)
            raise(run.qualityTallies[3]);
        // Calendar month boundaries are counted, not full months: born on 31 January 2022 and
        // checked on 1 August 2024, she is 31 months by this count and past the limit of 30,
        // though only a day over 30 months old.
        const long long ageInMonths = vb::DateDiff(QStringLiteral("m"), animal.DOB, today);
        if ((animal.Sex == QLatin1String("B") || animal.Sex == QLatin1String("S")) && ageInMonths > 28)
            raise(run.qualityTallies[3]);
        if ((animal.Sex == QLatin1String("H") || animal.Sex == QLatin1String("C")) && ageInMonths > 30 &&
            animal.Calvings.Usages.count() == 0)
            raise(run.qualityTallies[2]);
    }
    if (dates.off.serial != kOpenEnded.serial && dates.off.serial > today.serial)
        raise(run.qualityTallies[3]);
    if (isSet(dates.off) && dates.off.serial < dates.on.serial)
        raise(run.qualityTallies[3]);
}

// A new animal left out is named by the lines that gave her, where the reader kept them: nothing
// of hers is loaded, and the lines after each up to the next animal line go with it.
void noteLeftOut(ImportRunData &data, const veyanimals::CLivestock &animal, const QString &why)
{
    if (animal.LSIDNo != 0)
        return;
    // A reader whose lines of an animal are not those after its animal line says how each goes with it.
    for (const readers::ReaderReject &line : data.animalLines.value(animal.Identifier.text()))
        veylinks::appendReject(data.notedLines,
                               {line.lineNumber, line.text,
                                why + (line.reason.isEmpty()
                                           ? QStringLiteral(": the animal is not loaded, and the lines after its animal "
                                                            "line up to the next animal line are passed over with it")
                                           : line.reason)});
}

bool screeningWanted(const CImportFile &importer)
{
    return importer.ExcludeDeadSold || isSet(importer.ExcludeDOBFrom) || isSet(importer.ExcludeOffFarmTo) ||
           !importer.IncludeSexOnly.isEmpty();
}

} // namespace

// Leaves uncalved animals out, then clears the tallies and quarter figures. The clearing must come
// before calculateImportDates fills the quarter starts and screenAnimals raises the tallies, or
// their results would be lost.
void checkFileData(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Checking File Data"));
    const std::int32_t mode = run.importer.ImportType();
    if (mode != kModeMobileBovine && mode != kModeMobileSheep && mode != kModeMobileField)
        herd::ExcludeUncalvedAnimals(2, *run.importer.ImportAnimals(), run.importer.Enterprise, true,
                                     [&run](const veyanimals::CLivestock &animal, const QString &why) {
                                         // The note names the sex code the file gave, not the checks'.
                                         const auto code = run.data.fileSexCodes.constFind(animal.Identifier.text());
                                         noteLeftOut(run.data, animal,
                                                     code == run.data.fileSexCodes.constEnd()
                                                         ? why
                                                         : herd::WhyImportLeavesOut(animal, run.importer.Enterprise, &*code));
                                     });
    run.qualityTallies = {};
    run.qualityResults = {};
    run.zQuarters = {};
    run.lQuarters = {};
}

// Sets run.today, which countImplausible measures dates against, so this must run before
// screenAnimals.
void calculateImportDates(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Calculating Import Dates"));
    run.today = vey::program().g->g_dtmToday;
    run.start24Months = vb::DateAdd(QStringLiteral("m"), -24, run.today);
    for (int quarter = 1; quarter <= 8; ++quarter) {
        // Each start is stepped back from today and not from the start before it, so month ends do
        // not drift: from 31 May 2024 quarter 2 starts on 30 November 2023, where two steps
        // through 29 February would give 29 November. Quarter 8 lands on start24Months.
        const std::int32_t start = vb::CLng(vb::DateAdd(QStringLiteral("m"), -3 * quarter, run.today));
        run.zQuarters[quarter][0] = start;
        run.lQuarters[quarter][0] = start;
    }
}

// Marks the animals the options rule out with X in LSDeleteInd and passes the rest to
// countImplausible, then sets the totals that checkEvents goes on to add to.
void screenAnimals(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Screening Animals"));
    CImportFile &importer = run.importer;
    if (screeningWanted(importer)) {
        // Only the two exit options need the movements read. With neither set the dates stay at
        // their defaults, and countImplausible, which works from them, raises nothing.
        const bool datesWanted = importer.ExcludeDeadSold || isSet(importer.ExcludeOffFarmTo);
        veyanimals::CAnimals &animals = importer.ImportAnimals()->Animals;
        std::vector<veyanimals::CLivestock *> excluded;
        for (veyanimals::CLivestock &animal : animals) {
            // New animals already marked X and any marked R are neither screened nor tallied; a
            // dataset animal marked X still is.
            if ((animal.LSIDNo == 0 && animal.LSDeleteInd == QLatin1String("X")) ||
                animal.LSDeleteInd == QLatin1String("R"))
                continue;
            const FarmDates dates = datesWanted ? farmDates(animal) : FarmDates{};
            if (screenedOut(importer, animal, dates))
                excluded.push_back(&animal);
            else
                countImplausible(run, animal, dates);
        }
        for (veyanimals::CLivestock *animal : excluded)
            animal->LSDeleteInd = QStringLiteral("X");
    }

    // Animals marked X stay in the collection and so in this total; a partial load counts none.
    run.data.lngTotAnimals = run.partialLoad ? 0 : importer.ImportAnimals()->Animals.count();
    // checkEvents adds to the recording and Johnes totals and only moves LastRecordingDate
    // forward, so they must start from nothing here.
    run.data.lngTotEvents = 0;
    run.data.lngTotRecordings = 0;
    run.data.lngTotJohnes = 0;
    importer.LastRecordingDate = vb::Date{};
}

void checkEvents(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Checking Events"));
    CImportFile &importer = run.importer;
    const veyanimals::CAnimals &animals = importer.ImportAnimals()->Animals;
    emit importer.QualityStarted(animals.count());

    const std::int32_t mode = importer.ImportType();
    // A recordings or Johnes load counts no events, except that one mode counts them beside its
    // recordings as long as it is not a Johnes load.
    const bool countEvents =
        !(importer.RecordingsLoad() || importer.JohnesLoad()) || (mode == kModeLely && !importer.JohnesLoad());
    ImportRunData &data = run.data;
    data.lngTotEvents = importer.GrazingPolicies()->GrazingPolicyList.count();
    for (const veyanimals::CLivestock &animal : animals) {
        const std::int32_t usages = animal.Usages.Usages.count();
        // In this mode an animal counts only her usages; her calvings, moves, recordings and tests
        // are passed over.
        if (mode == kModeMobileField) {
            data.lngTotEvents += usages;
            continue;
        }
        if (countEvents) {
            const std::int32_t calvings = animal.Calvings.Usages.count();
            // Calvings beyond the lactation number count a second time: 4 calvings with LactNo 2
            // add 4 + 2 = 6, while 2 with LactNo 3 add just 2, as max stops the difference at 0.
            const std::int32_t extraCalvings =
                animal.LSDeleteInd != QLatin1String("R") ? std::max(0, calvings - animal.LactNo) : 0;
            data.lngTotEvents += usages + calvings + extraCalvings + animal.GroupMoves.GroupMoves.count();
        }
        data.lngTotRecordings += animal.MilkRecordings.Recordings.count();
        data.lngTotJohnes += animal.JohnesResults.JohnesTests.count();
        if (importer.JohnesLoad())
            for (const veyanimals::CJohnes &test : animal.JohnesResults.JohnesTests)
                if (test.TestDate.serial > importer.LastJohnesDate.serial)
                    importer.LastJohnesDate = test.TestDate;
        // When earlier recordings are loaded too, this pass leaves LastRecordingDate as it was.
        if (importer.RecordingsLoad() && !importer.LoadPreviousRecordings)
            for (const veyanimals::CRecording &recording : animal.MilkRecordings.Recordings)
                if (recording.RecordingDate.serial > importer.LastRecordingDate.serial)
                    importer.LastRecordingDate = recording.RecordingDate;
    }
}

} // namespace import
