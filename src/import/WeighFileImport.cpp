// The weigh-scale files of modes 25 and 27: their checks, which build the column dictionary, and
// their reads into the import animals and the notes of the report of rejected and doubtful lines,
// with what the dataset knows handed to the file's reader.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/TemporaryTagNumbers.h"
#include "import/readers/GallagherSmartTsiReader.h"
#include "import/readers/IconixSeriesReader.h"
#include "import/readers/TextLines.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"


namespace import {

namespace {

// Two weigh-scale formats go through the same two stages. A Valid function reads the file, has the
// format's reader work out the columns and leaves them in run.columns; the matching Import
// function reads the file again, builds a WeighTarget from the importer and the program's objects,
// and hands both to the reader with those columns. The check must therefore have succeeded before
// the import runs. The reader's notes end up in the dictionaries of the shared ImportRunData. A
// file that cannot be opened fails the check with a message, but ends the import with an
// exception.
const QString kReadingCaption = QStringLiteral("Reading Gallagher Smart TSI Data");

// Used by the imports alone: a file gone since its check is raised as error 53 under the caller's
// name in member, as the reading has no other way to report it.
QStringList readFileLines(const QString &path, const QString &member)
{
    std::optional<QStringList> lines = readers::fileLines(path);
    if (!lines)
        throw vb::VbError(53, member, QStringLiteral("File not found: ") + path);
    return *lines;
}

// Gathers what the dataset knows into one object, so that the readers need neither the importer
// nor the program's globals. The prefix is the format's own and goes into the search for the next
// temporary tag number.
readers::WeighTarget weighTarget(CImportFile &importer, ImportRunData &run, const QString &prefix)
{
    vey::ProgramObjects &p = vey::program();
    readers::WeighTarget target(importer.ImportAnimals()->Animals, importer.ExistingAnimals()->Animals);
    target.enterprise = importer.Enterprise;
    target.linkEID2 = importer.bLinkEID2;
    target.thisDate = importer.ThisDate;
    target.thisOperator = importer.ThisOperator;
    target.account = importer.lineAccount();
    target.nextTemporaryNumber = nextTemporaryTagNumber(*p.g->DBDll, prefix);
    // Without an earlier weighing the target keeps its own default for the current weights.
    if (run.lastWeighing)
        target.currentWeights = *run.lastWeighing;
    // Birth weights are keyed by the first letter of the enterprise; a letter with no entry leaves
    // the target's default weight.
    if (const vb::Variant *birth = p.g->g_dicBirthWeights.find(importer.Enterprise.left(1)))
        target.birthWeight = birth->toDouble();
    veylinks::CImportFileHandling *handling = importer.ImportHandling();
    // A weigh file's animal is looked up by its identity alone, so the key maker's other four
    // texts are passed empty. The pointer is captured by value because the function outlives this
    // call.
    target.animalKey = [handling](const QString &identity) {
        return handling->GetJVRAnimalKey({}, {}, identity, {}, {});
    };
    target.cloneExisting = [handling](const veyanimals::CLivestock &animal) { return handling->CloneExistingAnimal(animal); };
    // Capturing p by reference holds after the return, since p itself refers to the program's own
    // object and not to a local one.
    target.numericMgtCode = [&p](const QString &code) { return p.pf->NumericMgtCode(code); };
    return target;
}

// Either opens the detailed progress display or reports the section as a plain reader step. The
// imports call it before they touch the file, and report section + 1 once the notes are taken.
void readingStarts(CImportFile &importer, std::int32_t section)
{
    if (importer.ShowProgress())
        importer.StartProgressDetail(kReadingCaption, 0, importer.SectionSteps());
    else
        importer.ReaderStep(section, QString());
}

// Moves the maps, so notes is spent afterwards and whatever the run held from before is replaced.
// It is called after the reader returns: a reading that throws leaves the run's dictionaries as
// they were.
void takeNotes(ImportRunData &run, readers::WeighNoteMaps &notes)
{
    run.dicRejectedAnimals = std::move(notes.rejectedAnimals);
    run.dicRejectedEvents = std::move(notes.rejectedEvents);
    run.dicAmalgamatedEvents = std::move(notes.amalgamatedEvents);
    run.dicUnmatchedAnimals = std::move(notes.unmatchedAnimals);
    run.dicWarnings = std::move(notes.warnings);
}

// The calving item of the family, when the stock list holds it under its description.
std::int32_t calvingItem(CImportFile &importer)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    const std::int32_t fixed = pf.GetDSFixedNo(QStringLiteral("B"), importer.Enterprise.left(1));
    // 0 stands for no calving item throughout: no fixed number, no description, or a description
    // the stock list does not hold.
    if (fixed <= 0)
        return 0;
    const QString description = pf.NoNull(pf.GetDSField(fixed, QStringLiteral("DSDesc")));
    const veyanimals::CDeadstockList &items = importer.Deadstock()->DeadstockList;
    // Existence is tested before Item is asked for, so a description that is not in the list never
    // reaches the lookup.
    return !description.isEmpty() && items.Exists(description) ? items.Item(description).DSIDNo : 0;
}

} // namespace

bool ValidGallagherSmartTSIFile(CImportFile &importer, ImportRunData &run)
{
    const std::optional<QStringList> lines = readers::fileLines(importer.ImportFile());
    if (!lines) {
        run.messages[1] = QStringLiteral("The file could not be opened.");
        return false;
    }
    // The headings are matched against the stock list, so it has to be filled before the reader
    // asks for the columns; a list already loaded is used as it stands.
    veyanimals::CDeadstockList &items = importer.Deadstock()->DeadstockList;
    if (items.count() == 0)
        importer.Deadstock()->LoadExistingDeadstock(importer.Enterprise);
    // Tells the reader which stock item a heading stands for. LIVE WEIGHT is looked up as WEIGHED,
    // any other heading under its own text, and a heading that matches no item gives nothing.
    const auto eventItem = [&items](const QString &heading) -> std::optional<readers::GallagherSmartTsiReader::EventItem> {
        const QString key = heading == QLatin1String("LIVE WEIGHT") ? QStringLiteral("WEIGHED") : heading;
        if (!items.Exists(key))
            return std::nullopt;
        const veyanimals::CDeadstock &item = items.Item(key);
        return readers::GallagherSmartTsiReader::EventItem{item.DSIDNo, item.DSIDType};
    };
    // The reader gets the same message slot that the unopened file uses above, and run.columns is
    // left untouched when it finds no columns.
    std::optional<readers::ColumnMap> columns = readers::GallagherSmartTsiReader::columns(*lines, eventItem, run.messages[1]);
    if (!columns)
        return false;
    run.columns = std::move(*columns);
    return true;
}

bool ImportGallagherSmartTSIData(CImportFile &importer, ImportRunData &run)
{
    // Taken once at the start, so that the opening and the closing step are counted from the same
    // value.
    const std::int32_t section = run.counter;
    readingStarts(importer, section);
    const std::int32_t calving = calvingItem(importer);
    const QStringList lines = readFileLines(importer.ImportFile(), QStringLiteral("ImportGallagherSmartTSIData"));
    readers::WeighTarget target = weighTarget(importer, run, QLatin1String(readers::GallagherSmartTsiReader::kTemporaryPrefix));
    readers::WeighNoteMaps notes;
    // The columns come from the check's reading of the file while the lines were read just now, so
    // the two agree only if the file has not changed in between.
    readers::GallagherSmartTsiReader::read(lines, run.columns, target, calving, notes);
    takeNotes(run, notes);
    importer.ReaderStep(section + 1, QString());
    return true;
}

bool ValidIconixSeriesFile(CImportFile &importer, ImportRunData &run)
{
    const std::optional<QStringList> lines = readers::fileLines(importer.ImportFile());
    if (!lines) {
        run.messages[1] = QStringLiteral("The file could not be opened.");
        return false;
    }
    // Unlike the Gallagher check, this one needs no stock list: the columns are found from the
    // lines alone.
    std::optional<readers::ColumnMap> columns = readers::IconixSeriesReader::columns(*lines, run.messages[1]);
    if (!columns)
        return false;
    run.columns = std::move(*columns);
    return true;
}

bool ImportIconixSeriesData(CImportFile &importer, ImportRunData &run)
{
    const std::int32_t section = run.counter;
    readingStarts(importer, section);
    const QStringList lines = readFileLines(importer.ImportFile(), QStringLiteral("ImportIconixSeriesData"));
    const veyanimals::CDeadstockList &stock = importer.Deadstock()->DeadstockList;
    // An item missing from the stock list is handed on as number 0, not as an error.
    const auto itemOf = [&stock](const QString &key) { return stock.Exists(key) ? stock.Item(key).DSIDNo : 0; };
    const readers::IconixSeriesReader::Items items{itemOf(QStringLiteral("WEIGHED")), itemOf(QStringLiteral("CONDITION SCORE"))};
    readers::WeighTarget target = weighTarget(importer, run, QLatin1String(readers::IconixSeriesReader::kTemporaryPrefix));
    readers::WeighNoteMaps notes;
    readers::IconixSeriesReader::read(lines, run.columns, target, items, notes);
    takeNotes(run, notes);
    importer.ReaderStep(section + 1, QString());
    return true;
}

} // namespace import
