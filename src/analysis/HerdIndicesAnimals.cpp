// The animal loop of the herd indices engine: every animal of the group at every recording slot
// adds to the slot's tallies; in the single-period mode it also adds the herd figures of its
// newest recording (stage 1) and of the recording on or before the start date (stage 2).

#include "analysis/HerdIndicesRun.h"
#include "analysis/HerdIndicesValues.h"
#include "dao/Shortcuts.h"
#include "veyanimals/HerdSummary.h"

#include <optional>

namespace analysis::detail {

namespace {

// Field numbers fixed at compile time. They index FieldPlaces, not the report itself, so they hold
// whatever order the report lists its fields in.
constexpr int kRecordingDate = summaryField("RecordingDate");
constexpr int kLactationNo = summaryField("LactationNo");
constexpr int kCurrentYield = summaryField("CurrentYield");
constexpr int kCurrentCellCount = summaryField("CurrentCellCount");
constexpr int kCurrentINF = summaryField("CurrentINF");
constexpr int kCurrentLIMI = summaryField("CurrentLIMI");
constexpr int kThirtyDay = summaryField("ThirtyDay");
constexpr int kCurrentDP = summaryField("CurrentDP");
constexpr int kCowInMilkAtRec = summaryField("CowInMilkAtRec");
constexpr int kSCCOver200 = summaryField("SCCOver200");
constexpr int kCalved = summaryField("Calved");
constexpr int kCurrentFat = summaryField("CurrentFat");
constexpr int kCurrentProtein = summaryField("CurrentProtein");
constexpr int kLastComplete305LactNo = summaryField("LastComplete305LactNo");
constexpr int kLastComplete305Yield = summaryField("LastComplete305Yield");
constexpr int kFirstServeDate = summaryField("FirstServeDate");
constexpr int kLastServeDate = summaryField("LastServeDate");
constexpr int kNoServes = summaryField("NoServes");
constexpr int kCalvedDate = summaryField("CalvedDate");
constexpr int kDueDate = summaryField("DueDate");
constexpr int kPregnancyDate = summaryField("PregnancyDate");
constexpr int kPDDate = summaryField("PDDate");
constexpr int kPDResult = summaryField("PDResult");
constexpr int kDiM = summaryField("DiM");
constexpr int kCowInHerd = summaryField("CowInHerd");
constexpr int kCowInHerdAtRec = summaryField("CowInHerdAtRec");
constexpr int kCowInMilk = summaryField("CowInMilk");
constexpr int kYieldToDate = summaryField("YieldToDate");
constexpr int kThisSCCThresh = summaryField("ThisSCCThresh");
constexpr int kPrevCellCount = summaryField("PrevCellCount");
constexpr int kPrevSCCThresh = summaryField("PrevSCCThresh");
constexpr int kLastFullLactDiM = summaryField("LastFullLactDiM");
constexpr int kCI = summaryField("CI");

// A cell count of this value is left out of the yield loss, the tested totals and the cell-count
// total.
constexpr std::int32_t kNoCount = 99999;

vb::Variant whole32(std::int32_t value) { return values::whole(value); }

// The animal's dates, services and diagnosis at one slot, read once for its herd figures.
struct AnimalSlotValues {
    std::int32_t lactNo = 0;
    std::int32_t last305LactNo = 0;
    // Dates are held as day numbers, and 0 stands for no date; the tests for above zero below rely
    // on that.
    double firstServe = 0;
    double lastServe = 0;
    double calved = 0;
    double due = 0;
    double pregnancy = 0;
    std::int32_t noServes = 0;
    double pd = 0;
    std::int32_t pdResult = 0;
};

// Days from one date to another, whole days (negative when reversed).
std::int32_t daysBetween(double from, double to)
{
    // Each date is floored before subtracting, so the time of day does not count: from 10.9 to
    // 12.1 is 2 days, not 1.
    return static_cast<std::int32_t>(std::floor(to) - std::floor(from));
}

} // namespace

// Yield lost to high cell counts, clinical cases by severity, and tested yield, fat and protein of
// one animal at one slot of the span (single-period mode).
static void perSlotFigures(Run &run, const AnimalCells &cells, int s)
{
    // An empty range lets every lactation through. The range check here is given the cell's two
    // characters as text, not a number.
    if (!run.lactationRange.isEmpty()
        && !run.sources.isValueInRange(run.lactationRange, vb::Variant(cells.text(kLactationNo, s, 2))))
        return;
    std::int32_t count = cells.whole(kCurrentCellCount, s, 10);
    if (count >= 200 && count != kNoCount) {
        // The loss grows by 5% of the yield for each 200 the count lies above 200. A count of 400
        // gives a factor of 0.05, and a yield cell of 30000, which is 30 after the division by
        // 1000, then loses 1.5. At exactly 200 the loss is 0.
        const double factor = (cells.number(kCurrentCellCount, s, 10) - 200) / 200 * 0.05;
        values::addTo(run.figure(1, hf::YieldLoss), vb::Variant(factor * (cells.number(kCurrentYield, s, 10) / 1000)));
    }
    static constexpr std::pair<int, int> cases[] = {
        {summaryField("CMCowMild"), hf::CMCowMild},   {summaryField("CMCowModerate"), hf::CMCowModerate},
        {summaryField("CMCowSevere"), hf::CMCowSevere}, {summaryField("CMCowToxic"), hf::CMCowToxic},
        {summaryField("CMCowFatal"), hf::CMCowFatal},   {summaryField("CMCowUnknown"), hf::CMCowUnknown}};
    // Cases are added whether or not the animal has a usable cell count. They go to stage row 1
    // whatever the slot, so that row sums the whole span.
    for (const auto &[field, column] : cases)
        values::addTo(run.figure(1, column), whole32(cells.whole(field, s, 4)));
    count = cells.whole(kCurrentCellCount, s, 10);
    // Only a recording with a real count is a tested one, so these totals can be lower than
    // RecTotYield.
    if (count > 0 && count != kNoCount) {
        const double yield = cells.number(kCurrentYield, s, 10) / 1000;
        values::addTo(run.tally(s, rf::RecTotTestedYield), vb::Variant(yield));
        // Fat and protein are weighted by yield: a fat cell of 4000 with a yield of 30 adds 4 * 30
        // = 120. Dividing the total by RecTotTestedYield then gives a mean in which high yielders
        // weigh more.
        values::addTo(run.tally(s, rf::RecTotTestedFat), vb::Variant(cells.number(kCurrentFat, s, 10) / 1000 * yield));
        values::addTo(run.tally(s, rf::RecTotTestedProtein),
                      vb::Variant(cells.number(kCurrentProtein, s, 10) / 1000 * yield));
    }
}

// Completed-lactation, service, calving-interval and conception figures, the continuation of the
// per-animal figures for an animal in range.
static void fertilityFigures(Run &run, const AnimalCells &cells, int s, int stage, const AnimalSlotValues &v)
{
    if (v.firstServe > 0) {
        if (v.calved > 0) {
            // The calving day itself counts: calved on day 100 and first served on day 160 gives
            // 61.
            values::addTo(run.figure(stage, hf::DaysToFirstServe), whole32(daysBetween(v.calved, v.firstServe) + 1));
            values::addOne(run.figure(stage, hf::DaysToFirstServeCows));
        }
        // This is the whole stretch from first to last service, without the extra day: 160 to 202
        // adds 42. An animal served once adds 0 days but still counts as a cow.
        if (v.lastServe > 0 && v.noServes > 0) {
            values::addTo(run.figure(stage, hf::DaysBetweenServes), whole32(daysBetween(v.firstServe, v.lastServe)));
            values::addOne(run.figure(stage, hf::DaysBetweenServesCows));
        }
    }
    values::addTo(run.figure(stage, hf::TotalServes), whole32(v.noServes));
    if (v.noServes > 0)
        values::addOne(run.figure(stage, hf::TotalServesCows));

    // What follows needs a calving and an animal in the herd; the service figures above were taken
    // without the herd test.
    if (!(cells.number(kCowInHerd, s, 1) > 0) || !(v.calved > 0))
        return;

    // Calving interval: at the newest recording an expected calving not too far ahead gives it.
    const bool dueGivesInterval = stage == 1 && v.due > 0 && v.due <= run.endDate.serial + 200;
    // The two sources exclude each other, so an animal adds at most one interval. With an end date
    // of 45000, a due date up to 45200 is used; a later one, or any at stage 2, leaves the
    // recorded CI, which counts only when above zero.
    if (dueGivesInterval) {
        values::addTo(run.figure(stage, hf::CI), whole32(daysBetween(v.calved, v.due) + 1));
        values::addOne(run.figure(stage, hf::CICows));
    } else if (cells.number(kCI, s, 5) > 0) {
        values::addTo(run.figure(stage, hf::CI), whole32(cells.whole(kCI, s, 5)));
        values::addOne(run.figure(stage, hf::CICows));
    }

    const double recording = cells.number(kRecordingDate, s, 10);
    double conception = 0;
    // Settles one conception date, with 0 for none known. When both dates exist the earlier one is
    // taken: the pregnancy date is set first and gives way to the last service only if that came
    // before it.
    if (v.lastServe > 0 || v.pregnancy > 0) {
        conception = v.pregnancy;
        if (v.lastServe == 0) {
            // With no service on record, conception is put srv2PD days before the pregnancy date:
            // with the default of 35, day 1000 gives day 965.
            conception = v.pregnancy - run.srv2PD;
        } else if (v.pregnancy == 0) {
            // Without a pregnancy date the last service is taken once 50 days have passed and no
            // negative diagnosis says otherwise.
            const bool diagnosisAllows = (v.pd > 0 && v.pdResult > 0) || v.pd == 0;
            // A last service on day 1000 counts from a recording on day 1050 onwards. A diagnosis
            // date with a result of 0 rules it out, however long ago the service was.
            conception = (diagnosisAllows && recording >= v.lastServe + 50) ? v.lastServe : 0;
        } else if (v.lastServe < v.pregnancy) {
            conception = v.lastServe;
        }
    }

    const std::int32_t daysCalved = daysBetween(v.calved, recording);
    if (conception > 0) {
        const std::int32_t toConception = daysBetween(v.calved, conception);
        // An animal enters a Cows count only once it has been calved long enough to be judged.
        // Calved 210 days ago and conceived on day 120, it is in both Cows counts but in neither
        // Empty200D nor Pregnant100D. The limits are inclusive: day 100 is still pregnant in time,
        // day 200 already empty.
        if (daysCalved >= 200) {
            if (toConception >= 200)
                values::addOne(run.figure(stage, hf::Empty200D));
            values::addOne(run.figure(stage, hf::Empty200DCows));
        }
        if (daysCalved >= 100) {
            if (toConception <= 100)
                values::addOne(run.figure(stage, hf::Pregnant100D));
            values::addOne(run.figure(stage, hf::Pregnant100DCows));
        }
    } else {
        // Without a conception the animal counts as empty from day 200, and from day 100 it adds
        // to the Cows count alone, which lowers the pregnant share.
        if (daysCalved >= 200) {
            values::addOne(run.figure(stage, hf::Empty200D));
            values::addOne(run.figure(stage, hf::Empty200DCows));
        }
        if (daysCalved >= 100)
            values::addOne(run.figure(stage, hf::Pregnant100DCows));
    }
}

// Yield and days in milk to date, in-milk and dry counts, cell-count rises and falls, in-calf
// replacements and 305-day yields of one animal at the slot of a stage (single-period mode).
static void animalFigures(Run &run, const AnimalCells &cells, int s, int stage)
{
    // The lactation number is read and tested first, so an animal out of range costs one cell and
    // adds nothing to the stage.
    AnimalSlotValues v;
    v.lactNo = cells.whole(kLactationNo, s, 2);
    if (!run.inRange(whole32(v.lactNo)))
        return;
    v.last305LactNo = cells.whole(kLastComplete305LactNo, s, 2);
    v.firstServe = cells.number(kFirstServeDate, s, 10);
    v.lastServe = cells.number(kLastServeDate, s, 10);
    v.calved = cells.number(kCalvedDate, s, 10);
    v.due = cells.number(kDueDate, s, 10);
    v.pregnancy = cells.number(kPregnancyDate, s, 10);
    v.noServes = cells.whole(kNoServes, s, 4);
    v.pd = cells.number(kPDDate, s, 10);
    v.pdResult = cells.whole(kPDResult, s, 1);

    const bool inHerd = cells.whole(kCowInHerd, s, 1) > 0;
    const bool inMilk = cells.whole(kCowInMilk, s, 1) > 0;
    // A blank DiM cell is tested as text before it is read as a number. Such an animal is left out
    // of the yield to date as well, so yield and days cover the same animals.
    if (inHerd && !cells.trimmed(kDiM, s, 4).isEmpty()) {
        values::addTo(run.figure(stage, hf::YldToDate), vb::Variant(cells.number(kYieldToDate, s, 10) / 1000));
        // The two day totals differ: DiMToDate takes animals now in milk, DiMToDateWithYield those
        // with a yield above zero. A dry animal with a yield adds to the second only.
        if (inMilk)
            values::addTo(run.figure(stage, hf::DiMToDate), whole32(cells.whole(kDiM, s, 4)));
        if (cells.whole(kYieldToDate, s, 10) > 0)
            values::addTo(run.figure(stage, hf::DiMToDateWithYield), whole32(cells.whole(kDiM, s, 4)));
    }

    // Lactation 1 counts as a heifer and anything higher as a cow; lactation 0 falls in neither.
    if (inMilk && v.lactNo == 1)
        values::addOne(run.figure(stage, hf::InMilkHeiferCount));
    else if (inMilk && v.lactNo > 1)
        values::addOne(run.figure(stage, hf::InMilkCowCount));

    // These counts go by the animal's state at the recording, those above by the current one, so
    // the two can differ. Dry means in the herd at the recording but not in milk then.
    const bool inHerdAtRec = cells.whole(kCowInHerdAtRec, s, 1) > 0;
    if (cells.whole(kCowInMilkAtRec, s, 1) > 0) {
        if (v.lactNo == 1)
            values::addOne(run.figure(stage, hf::InMilkAtRecHeiferCount));
        else if (v.lactNo > 1)
            values::addOne(run.figure(stage, hf::InMilkAtRecCowCount));
    } else if (inHerdAtRec) {
        if (v.lactNo == 1)
            values::addOne(run.figure(stage, hf::DryHeiferCount));
        else if (v.lactNo > 1)
            values::addOne(run.figure(stage, hf::DryCowCount));
    }

    // Rises above and falls to the threshold; a first-thirty-days recording spans the dry period.
    const std::int32_t c = cells.whole(kCurrentCellCount, s, 10);
    const std::int32_t t = cells.whole(kThisSCCThresh, s, 10);
    const std::int32_t p = cells.whole(kPrevCellCount, s, 10);
    const std::int32_t q = cells.whole(kPrevSCCThresh, s, 10);
    const bool lactation = cells.trimmed(kThirtyDay, s, 10).isEmpty();
    // Each count is held against the threshold of its own recording, and a count equal to its
    // threshold is on the low side. With both thresholds at 200, going from 150 to 250 is a rise
    // and from 250 to 200 a fall; 250 to 300 is neither.
    if (c > t && p <= q)
        values::addOne(run.figure(stage, lactation ? hf::NTILactInc : hf::NTIDryInc));
    if (c <= t && p > q)
        values::addOne(run.figure(stage, lactation ? hf::NTILactDec : hf::NTIDryDec));

    const bool pregnant = cells.whole(kPregnancyDate, s, 10) > 0;
    // Lactation 0 is what keeps these animals out of the heifer and cow counts above, so no animal
    // is counted in both.
    if (inHerdAtRec && v.lactNo == 0 && pregnant)
        values::addOne(run.figure(stage, hf::InCalfReplacements));

    if (inHerd) {
        // The completed 305-day lactation must be the current one or the one just before it. An
        // animal in lactation 3 whose last complete one is the first is too far on and adds to
        // neither group.
        if (v.last305LactNo == 1 && (v.lactNo == 1 || v.lactNo == 2)) {
            const double yield = cells.number(kLastComplete305Yield, s, 10);
            values::addTo(run.figure(stage, hf::HeiferYieldTot305), vb::Variant(yield / 1000));
            // A zero yield leaves the total as it is and must not raise the count, or the average
            // would drop.
            if (yield > 0)
                values::addOne(run.figure(stage, hf::Heifers305));
        } else if (v.last305LactNo > 1
                   && (static_cast<std::int64_t>(v.lactNo) == static_cast<std::int64_t>(v.last305LactNo) + 1
                       || v.lactNo == v.last305LactNo)) {
            // Reached for a second or later 305-day lactation. The comparison above is made in 64
            // bits so that adding 1 cannot overflow.
            const double yield = cells.number(kLastComplete305Yield, s, 10);
            values::addTo(run.figure(stage, hf::CowYieldTot305), vb::Variant(yield / 1000));
            if (yield > 0)
                values::addOne(run.figure(stage, hf::Cows305));
        }
        const std::int32_t lastFullDiM = cells.whole(kLastFullLactDiM, s, 4);
        // HdInHerdCount takes only animals with a full lactation length, so it is the divisor for
        // LastFullLactDiM and not the size of the herd.
        if (lastFullDiM > 0) {
            values::addOne(run.figure(stage, hf::HdInHerdCount));
            values::addTo(run.figure(stage, hf::LastFullLactDiM), whole32(lastFullDiM));
        }
    }

    fertilityFigures(run, cells, s, stage, v);
}

// The animal's contribution to the slot's tallies; the first animal visited also supplies the
// recording dates, whatever its lactation.
static void slotTallies(Run &run, const AnimalCells &cells, int s, bool firstAnimal)
{
    // Stands before the range test because no later animal sets these dates; an early return here
    // would leave the slot undated.
    if (firstAnimal)
        run.tally(s, rf::RecDate) = vb::Variant(cells.whole(kRecordingDate, s, 10));
    if (!run.lactationRange.isEmpty() && !run.inRange(whole32(cells.whole(kLactationNo, s, 2))))
        return;
    const double yield = cells.number(kCurrentYield, s, 10);
    values::addTo(run.tally(s, rf::RecTotYield), vb::Variant(yield / 1000));
    const std::int32_t count = cells.whole(kCurrentCellCount, s, 10);
    // The count is weighted by yield for averagingPass() to divide out again: a yield of 20 at a
    // count of 150 adds 3000.
    if (count != kNoCount)
        values::addTo(run.tally(s, rf::RecTotSCC), vb::Variant(yield / 1000 * count));

    const QString status = cells.trimmed(kCurrentINF, s, 10);
    if (status == QLatin1String("COUNINF") || status == QLatin1String("CORECV"))
        values::addOne(run.tally(s, rf::LIMI));
    else if (status == QLatin1String("COCHRON"))
        values::addOne(run.tally(s, rf::COCHRON));
    // COLIMI is read from a field of its own and adds to two tallies, so LIMI includes these
    // animals as well as the two statuses above.
    if (cells.trimmed(kCurrentLIMI, s, 10) == QLatin1String("COLIMI")) {
        values::addOne(run.tally(s, rf::COLIMI));
        values::addOne(run.tally(s, rf::LIMI));
    }
    // A filled ThirtyDay cell marks the recording as one from the first thirty days. An outcome
    // that is none of the four codes still counts in InMilk30DCount.
    if (!cells.trimmed(kThirtyDay, s, 10).isEmpty()) {
        values::addOne(run.tally(s, rf::InMilk30DCount));
        static const std::pair<const char *, int> outcomes[] = {
            {"CODPNEW", rf::CODPNEW}, {"CODPUNINF", rf::CODPUNINF}, {"CODPCUR", rf::CODPCUR}, {"CODPNOCU", rf::CODPNOCU}};
        const QString outcome = cells.trimmed(kCurrentDP, s, 10);
        for (const auto &[code, column] : outcomes) {
            if (outcome == QLatin1String(code))
                values::addOne(run.tally(s, column));
        }
    }
    // The addition is made even when the flag is 0, because it gives an empty tally a value;
    // zeroAddsSettled() looks for exactly that.
    values::addTo(run.tally(s, rf::InMilkCount), whole32(cells.whole(kCowInMilkAtRec, s, 1)));
    values::addTo(run.tally(s, rf::SCCOver200Count), whole32(cells.whole(kSCCOver200, s, 1)));
    if (cells.whole(kCalved, s, 1) > 0) {
        // The key joins animal and slot, so a calving is counted once per slot even if the same
        // animal key comes up again: key 57 at slot 3 is stored as 57|4.
        const QString key = QString::number(cells.key()) + QLatin1Char('|') + QString::number(s + 1);
        if (!run.calvingsCounted.contains(key)) {
            values::addOne(run.tally(s, rf::Calved));
            run.calvingsCounted.insert(key);
        }
    }
}

// True once every slot's tallies that an animal with nothing to add still adds its zeros to hold
// a value of the type those zeros keep: the zeros then change nothing.
static bool zeroAddsSettled(Run &run, int slotCount)
{
    for (int s = 1; s <= slotCount; ++s) {
        // A tally still empty would be turned into a number by adding zero, so skipping that
        // addition would leave a different result. One such slot is enough to say no.
        if (run.tally(s, rf::RecTotYield).type() != vb::VarType::Double || run.tally(s, rf::InMilkCount).isEmpty()
            || run.tally(s, rf::SCCOver200Count).isEmpty())
            return false;
    }
    return true;
}

void Run::animalLoop()
{
    // Taken from the table that calculate() has just sized, so slots beyond the start slot are
    // tallied too.
    const int slotCount = recTable.rows();
    const FieldPlaces callPlaces(animals.fieldPositions);
    // The field positions are the same for the whole call, so one lookup can serve every animal.
    // Being static, the switch is read once and a later change has no effect while the program
    // runs.
    static const bool placesOnce = dao::shortcutOn("field-places-once"); // else looked up per animal
    int animalCounter = 0;
    // Animals come either from the typed summary or as text; the summary is used whenever there is
    // one.
    const std::size_t animalCount = animals.summary ? animals.summary->animalCount() : animals.animals.size();
    bool settled = false;
    static const bool passesQuiet = dao::shortcutOn("quiet-animals");
    for (std::size_t a = 0; a < animalCount; ++a) {
        // The first animal is never skipped, as slotTallies() takes the recording dates from it.
        ++animalCounter;
        // In the multi-period mode an animal without recordings or calvings in the slots' days
        // only adds zeros to the slot tallies: its figures need not be worked out once those
        // tallies hold values.
        if (passesQuiet && !singlePeriod && animals.summary && animalCounter > 1 && animals.summary->isQuiet(a)) {
            // Once true, the answer is kept and the slots are not checked again: later additions
            // do not empty a tally. Until then a quiet animal is worked through like the others.
            settled = settled || zeroAddsSettled(*this, slotCount);
            if (settled) {
                // A skipped animal still makes its progress step, so the number of steps does not
                // depend on the shortcut.
                step();
                continue;
            }
        }
        // The slot tallies read none of the figures the parts hold; the single-period figures do.
        static const bool partsRead = dao::shortcutOn("slot-parts"); // else every figure worked out
        // With no parts asked for, the costlier figures are not worked out. Should a read need one
        // after all, AnimalCells loads it, so this choice affects speed and not results.
        const unsigned parts = singlePeriod || !partsRead ? veyanimals::kSlotAllParts : 0u;
        std::optional<FieldPlaces> animalPlaces;
        if (!placesOnce)
            animalPlaces.emplace(animals.fieldPositions);
        const FieldPlaces &places = animalPlaces ? *animalPlaces : callPlaces;
        const AnimalCells cells = animals.summary ? AnimalCells(*animals.summary, a, places, parts)
                                                  : AnimalCells(animals.animals[a], places);
        for (int s = 1; s <= slotCount; ++s) {
            if (singlePeriod) {
                // With recSlots 5, slots 1 to 4 give the span figures, slot 1 also gives stage 1
                // and slot 5 gives stage 2; slots from 6 on only reach the tallies. With recSlots
                // 1 the single slot gives stage 2 and no span figures.
                if (s < recSlots) {
                    perSlotFigures(*this, cells, s);
                    if (s == 1)
                        animalFigures(*this, cells, s, 1);
                } else if (s == recSlots) {
                    animalFigures(*this, cells, s, 2);
                }
            }
            slotTallies(*this, cells, s, animalCounter == 1);
        }
        step();
    }
}

// Must follow the animal loop, since it divides totals that are complete only then.
void Run::averagingPass()
{
    for (int s = 1; s <= recTable.rows(); ++s) {
        const double totalYield = numberOf(tally(s, rf::RecTotYield));
        // Guards the division for a slot without yield. Otherwise the result is the yield-weighted
        // mean as a whole number: yields of 20 at 150 and 30 at 300 give 12000 / 50 = 240, where a
        // plain mean would be 225.
        if (totalYield == 0)
            tally(s, rf::RecAvSCC) = vb::Variant(static_cast<std::int16_t>(0));
        else
            tally(s, rf::RecAvSCC) = vb::Variant(vb::Variant(numberOf(tally(s, rf::RecTotSCC)) / totalYield).toLong());
        step();
    }
}

} // namespace analysis::detail
