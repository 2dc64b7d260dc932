// File data checks of the pre-import checks: exclusion, import dates, screening and the totals.
#include "PreImportChecksFixture.h"

#include "vb/Conversions.h"

#include <functional>

namespace {

using importtest::day;
using importtest::PreImportChecksFixture;

// The tests call the sections in the order checkFileData, calculateImportDates, screenAnimals,
// since each run starts empty and screening reads what the earlier sections prepared.
class PreImportChecksFileDataTest : public PreImportChecksFixture {
protected:
    // What screening did to the single animal: whether it ended up marked X, and how far the
    // quality tallies at index 2 and 3 rose.
    struct Outcome {
        bool excluded;
        std::int32_t tally2, tally3;
    };
    // One animal screened under the options (today is 1 June 2024).
    Outcome screen(const std::function<void(import::CImportFile &)> &options,
                   const std::function<void(veyanimals::CLivestock &)> &describe)
    {
        // The importer is shared by all cases of a test, so the animals and each exclusion option
        // are put back to neutral first; otherwise an option set by one case would still act in
        // the next.
        importer.ImportAnimals()->Animals.Clear();
        importer.ExcludeDeadSold = false;
        importer.ExcludeOffFarmTo = {};
        importer.ExcludeDOBFrom = {};
        importer.IncludeSexOnly.clear();
        options(importer);
        veyanimals::CLivestock &a = animal(QStringLiteral("A"));
        // This default birth date is set before describe runs, so a case that uses born replaces
        // it.
        a.DOB = day(2018, 1, 1);
        describe(a);
        import::PreImportCheckRun &run = checkRun();
        import::checkFileData(run);
        // checkFileData marks an uncalved animal X, and most cases describe one. Left in place,
        // the mark would make them look excluded by the option under test.
        a.LSDeleteInd.clear(); // the exclusion of uncalved animals is tested on its own
        import::calculateImportDates(run);
        import::screenAnimals(run);
        // A tally that was never raised is an empty Variant rather than zero, so it is tested
        // before conversion and reported as 0.
        return {a.LSDeleteInd == QLatin1String("X"), run.qualityTallies[2].isEmpty() ? 0 : run.qualityTallies[2].toLong(),
                run.qualityTallies[3].isEmpty() ? 0 : run.qualityTallies[3].toLong()};
    }
};

// Returns a step that adds one movement when it is applied to an animal. The type is captured as a
// bare pointer, which holds because callers pass string literals.
auto move(const char *type, vb::Date date)
{
    return [=](veyanimals::CLivestock &a) { a.Movements.Create(date, QLatin1String(type), QString()); };
}

TEST_F(PreImportChecksFileDataTest, Screening)
{
    using Describe = std::function<void(veyanimals::CLivestock &)>;
    // One exit is enough under this option: sold in May 2019 and bought back in January 2020 still
    // gives exclusion, while an animal without movements stays.
    const auto deadSold = [](import::CImportFile &i) { i.ExcludeDeadSold = true; };
    // Here the state on the cut-off date counts. A sale on 31 December 2019 excludes, one on 2
    // January 2020 does not, and an animal that was sold and bought back before the date stays.
    const auto offFarmTo = [](import::CImportFile &i) { i.ExcludeOffFarmTo = day(2020, 1, 1); };
    // The limit itself is kept: born on 1 June 2020 stays, born on 2 June is excluded.
    const auto bornFrom = [](import::CImportFile &i) { i.ExcludeDOBFrom = day(2020, 6, 1); };
    // The letters are a list of accepted codes, compared with case: H passes, B and h are
    // excluded. An animal without a code is kept.
    const auto sexes = [](import::CImportFile &i) { i.IncludeSexOnly = QStringLiteral("HC"); };
    // Copies the steps into a vector because the array behind an initializer_list is gone once the
    // call has ended, while the returned lambda runs much later. Steps are applied in the order
    // listed, which decides the cases with two movements on one day: X then P leaves the animal on
    // the farm, P then Y leaves it off.
    const auto both = [](std::initializer_list<Describe> parts) {
        std::vector<Describe> all(parts);
        return [all](veyanimals::CLivestock &a) {
            for (const auto &part : all)
                part(a);
        };
    };
    const auto sex = [](const char *code) { return [=](veyanimals::CLivestock &a) { a.Sex = QLatin1String(code); }; };
    const auto born = [](vb::Date date) { return [=](veyanimals::CLivestock &a) { a.DOB = date; }; };
    // Ages run to 1 June 2024. A bull born on 1 January 2022 is 29 months old and raises tally 3,
    // one born on 1 February is 28 months old and does not. A heifer born on 1 November 2021 is 31
    // months old and raises tally 2 unless she has calved. An exit dated 31 December 9999 is taken
    // as open-ended, whereas one in 2025 counts in tally 3 as a future date.
    const struct {
        const char *name;
        std::function<void(import::CImportFile &)> options;
        Describe animal;
        Outcome expected;
    } cases[] = {
        {"no option", [](import::CImportFile &) {}, both({move("Y", day(2019, 5, 1)), born(day(1980, 1, 1))}), {false, 0, 0}},
        {"dead or sold and back", deadSold, both({move("Y", day(2019, 5, 1)), move("P", day(2020, 1, 1))}), {true, 0, 0}},
        {"never moved", deadSold, [](veyanimals::CLivestock &) {}, {false, 0, 0}},
        {"sold before the date", offFarmTo, both({move("B", day(2018, 1, 1)), move("Y", day(2019, 12, 31))}), {true, 0, 0}},
        {"sold after the date", offFarmTo, both({move("B", day(2018, 1, 1)), move("Y", day(2020, 1, 2))}), {false, 0, 0}},
        {"leaves and comes back on one day before the date", offFarmTo,
         both({move("B", day(2018, 1, 1)), move("X", day(2019, 12, 31)), move("P", day(2019, 12, 31))}), {false, 0, 0}},
        {"bought and sold on one day before the date", offFarmTo,
         both({move("P", day(2019, 12, 31)), move("Y", day(2019, 12, 31))}), {true, 0, 0}},
        {"sold and bought back", offFarmTo, both({move("Y", day(2018, 3, 1)), move("P", day(2019, 3, 1))}), {false, 0, 1}},
        {"open-ended exit", offFarmTo, both({move("B", day(2018, 1, 1)), move("Y", day(9999, 12, 31))}), {false, 0, 0}},
        {"future exit", offFarmTo, both({move("B", day(2018, 1, 1)), move("Z", day(2025, 1, 1))}), {false, 0, 1}},
        {"born on the date", bornFrom, born(day(2020, 6, 1)), {false, 0, 0}},
        {"born after the date", bornFrom, born(day(2020, 6, 2)), {true, 0, 0}},
        {"heifer code", sexes, sex("H"), {false, 0, 0}},
        {"bull code", sexes, sex("B"), {true, 0, 0}},
        {"no code", sexes, sex(""), {false, 0, 0}},
        {"lower-case code", sexes, sex("h"), {true, 0, 0}},
        {"born before 1990", deadSold, both({move("B", day(2015, 1, 1)), born(day(1989, 1, 1))}), {false, 0, 1}},
        {"entry in the future", deadSold, both({move("P", day(2024, 7, 1))}), {false, 0, 1}},
        {"bull of 29 months", deadSold, both({move("B", day(2022, 1, 1)), born(day(2022, 1, 1)), sex("B")}), {false, 0, 1}},
        {"bull of 28 months", deadSold, both({move("B", day(2022, 2, 1)), born(day(2022, 2, 1)), sex("B")}), {false, 0, 0}},
        {"uncalved heifer of 31 months", deadSold, both({move("B", day(2021, 11, 1)), born(day(2021, 11, 1)), sex("H")}), {false, 1, 0}},
        {"calved heifer of 31 months", deadSold,
         both({move("B", day(2021, 11, 1)), born(day(2021, 11, 1)), sex("H"),
               [](veyanimals::CLivestock &a) { a.Calvings.Create(day(2023, 9, 1), 1); }}),
         {false, 0, 0}},
    };
    for (const auto &c : cases) {
        // Every case gets its own animal and its own run, so the tallies compared below start from
        // nothing.
        const Outcome got = screen(c.options, c.animal);
        EXPECT_EQ(got.excluded, c.expected.excluded) << c.name;
        EXPECT_EQ(got.tally2, c.expected.tally2) << c.name;
        EXPECT_EQ(got.tally3, c.expected.tally3) << c.name;
    }
}

TEST_F(PreImportChecksFileDataTest, ScreeningPassesOverNewExcludedAndReferenceAnimals)
{
    // With this option on, the exit given to the reference animal below would exclude an ordinary
    // animal, so the R that survives shows it was passed over.
    importer.ExcludeDeadSold = true;
    veyanimals::CLivestock &linked = animal(QStringLiteral("LINKED"));
    linked.LSIDNo = 5;
    // The mark is set by hand because checkFileData is not called in this test. The link through
    // LSIDNo keeps the animal in the counts, and its 1989 birth date is what raises tally 3.
    linked.LSDeleteInd = QStringLiteral("X");
    linked.DOB = day(1989, 1, 1);
    linked.Movements.Create(day(2015, 1, 1), QStringLiteral("B"), QString());
    veyanimals::CLivestock &reference = animal(QStringLiteral("REF"));
    reference.LSDeleteInd = QStringLiteral("R");
    reference.Movements.Create(day(2019, 1, 1), QStringLiteral("Y"), QString());
    import::PreImportCheckRun &run = checkRun();
    import::calculateImportDates(run);
    import::screenAnimals(run);
    EXPECT_EQ(reference.LSDeleteInd, QStringLiteral("R"));
    // A total of exactly 1 also shows that the reference animal added nothing.
    EXPECT_EQ(run.qualityTallies[3].toLong(), 1); // the linked animal is still counted
}

TEST_F(PreImportChecksFileDataTest, OnlyCalvedFemalesStayAndTalliesStartEmpty)
{
    animal(QStringLiteral("COW"), QStringLiteral("F"), 1);
    animal(QStringLiteral("HEIFER"), QStringLiteral("H"), 0);
    // A calving record alone does not save an animal: the bull has one too and is still marked X
    // because of his sex code.
    animal(QStringLiteral("BULL"), QStringLiteral("B"), 1);
    import::PreImportCheckRun &run = checkRun();
    // A leftover value that checkFileData has to clear; the loop over the tallies below would find
    // it otherwise.
    run.qualityTallies[4] = 3;
    import::checkFileData(run);
    import::calculateImportDates(run);
    import::screenAnimals(run);
    // This reference is read again after Init(30), so it depends on the import keeping the same
    // collection through Init.
    const auto &animals = importer.ImportAnimals()->Animals;
    EXPECT_EQ(animals.Item(QStringLiteral("COW")).LSDeleteInd, QString());
    EXPECT_EQ(animals.Item(QStringLiteral("HEIFER")).LSDeleteInd, QStringLiteral("X"));
    EXPECT_EQ(animals.Item(QStringLiteral("BULL")).LSDeleteInd, QStringLiteral("X"));
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(run.qualityTallies[i].isEmpty()) << i;
    // Quarter starts: three months apart back from today.
    EXPECT_EQ(run.zQuarters[1][0], vb::CLng(day(2024, 3, 1)));
    // Eight quarters of three months back from 1 June 2024 give 1 June 2022, the same day as
    // start24Months. The quarter arrays hold dates as whole numbers, hence CLng.
    EXPECT_EQ(run.lQuarters[8][0], vb::CLng(day(2022, 6, 1)));
    EXPECT_EQ(run.start24Months, day(2022, 6, 1));
    // Excluded animals are part of this total: two of the three are marked X.
    EXPECT_EQ(arguments.animals, 3);

    // Mode 30 keeps everyone.
    importer.Init(30);
    // Neither female nor calved, so outside mode 30 this animal would be marked X like BULL.
    animal(QStringLiteral("BULL2"), QStringLiteral("B"));
    import::checkFileData(checkRun());
    EXPECT_EQ(animals.Item(QStringLiteral("BULL2")).LSDeleteInd, QString());
}

TEST_F(PreImportChecksFileDataTest, EventTotals)
{
    // Grazing policies belong to the import rather than to an animal, so they are created once and
    // survive the clearing of the animals in each round.
    for (int i = 1; i <= 3; ++i)
        importer.GrazingPolicies()->GrazingPolicyList.Create(day(2022, i, 1), 10, 50, 40, 80, QStringLiteral("B1"));
    // The animal's records are the same in each case. LactNo 0 adds one event to the 8 found with
    // LactNo 3, but not on a reference animal.
    const struct {
        std::int32_t lactations;
        const char *deleteInd;
        std::int32_t expected;
    } cases[] = {{3, "", 8}, {0, "", 9}, {0, "R", 8}};
    for (const auto &c : cases) {
        importer.ImportAnimals()->Animals.Clear();
        veyanimals::CLivestock &a = animal(QStringLiteral("A"), QStringLiteral("F"), 1);
        a.LactNo = c.lactations;
        a.LSDeleteInd = QLatin1String(c.deleteInd);
        a.Usages.Create(day(2022, 1, 1), 3);
        a.Usages.Create(day(2022, 1, 2), 3);
        a.GroupMoves.Create(day(2022, 1, 1), 5);
        a.GroupMoves.Create(day(2022, 2, 1), 6);
        a.MilkRecordings.Create(day(2022, 1, 5), 20);
        a.JohnesResults.Create(day(2022, 1, 6));
        // Emptied so that the "quality started 1" line looked for below has to come from this
        // round.
        events.clear();
        // The run data lives on between rounds, so these two totals go back to zero before the
        // next count. The event total is not reset, which means checkEvents has to set it afresh
        // to give 8, 9 and 8.
        arguments.recordings = arguments.johnes = 0;
        import::checkEvents(checkRun());
        EXPECT_EQ(arguments.events, c.expected) << c.lactations << c.deleteInd;
        EXPECT_EQ(arguments.recordings, 1);
        EXPECT_EQ(arguments.johnes, 1);
        EXPECT_TRUE(events.contains(QStringLiteral("quality started 1")));
    }
}

TEST_F(PreImportChecksFileDataTest, RecordingsLoadCountsRecordingsAndTheirLatestDate)
{
    importer.setRecordingsLoad(true);
    importer.LastRecordingDate = day(2000, 1, 1);
    veyanimals::CLivestock &a = animal(QStringLiteral("A"), QStringLiteral("F"), 1);
    a.Usages.Create(day(2022, 1, 1), 3);
    // The later date is added first, so taking the date of the last recording read instead of the
    // greatest would fail.
    a.MilkRecordings.Create(day(2023, 4, 5), 20);
    a.MilkRecordings.Create(day(2023, 3, 5), 20);
    animal(QStringLiteral("B"), QStringLiteral("B")).MilkRecordings.Create(day(2023, 2, 5), 20);
    // The result is ignored: the totals and the date are settled before the animal checks, so they
    // hold even when the run stops there.
    runChecks();
    // A recordings load reports neither animals nor events, although both are in the file; its
    // three recordings are two on A and one on B.
    EXPECT_EQ(arguments.animals, 0);
    EXPECT_EQ(arguments.events, 0);
    EXPECT_EQ(arguments.recordings, 3);
    EXPECT_EQ(importer.LastRecordingDate, day(2023, 4, 5));

    // With previous recordings wanted there is no lower date limit, so the date found by the first
    // run has to be emptied again.
    importer.LoadPreviousRecordings = true;
    runChecks();
    EXPECT_EQ(importer.LastRecordingDate, vb::Date{});
}

} // namespace
