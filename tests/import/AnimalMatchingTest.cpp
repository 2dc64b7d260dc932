// Matching the file's animals to the herd: number keys, the narrowing levels, the two sweeps, the
// duplicate and unmatched reports of a Merge, the results of mode 18 and the weigh-scale events;
// and the events file of a simulated herd matched to that herd's dataset.
#include "AnimalMatchingSupport.h"
#include "ImportRunFixture.h"

#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/PreImportChecks.h"
#include "vb/Format.h"
#include "veyanimals/HerdObjects.h"

#include <utility>
#include <vector>

// Everything of this file, apart from the other test sources compiled with it.
namespace animal_matching_tests {

namespace {

using importtest::ImportRunFixture;
using importtest::MatchingRun;
using importtest::Reports;
using importtest::fileAnimalsFromEvents;
using veyanimals::CLivestock;

// These stock item numbers serve both as the UseDSID of the herd's Usage rows and as the item of
// file events. They must agree with the stock list that reset() loads, because the expected
// reports name the items in words: 10 appears as MASTITIS, 1 as CALVED and 3 as LIVE WEIGHT.
constexpr std::int32_t kCalving = 1, kDryOff = 2, kWeighed = 3, kMastitis = 10, kLame = 11;

vb::Date date(const char *iso)
{
    return vb::fromQDate(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// One row for the Movements table. The type goes into MoveIDType, while MoveType itself is set to
// 'M' by cow().
struct Movement {
    const char *date;
    const char *type;
};

// A herd cow of code 7 for the narrowing table.
struct Herd {
    std::int32_t lsid;
    const char *dob;
    const char *sex = "F";
    // A null date here, or in the two fields below, means that no such row is stored. By default
    // the cow is still on the farm and has never calved.
    const char *left = nullptr;
    const char *calved = nullptr;
    const char *dried = nullptr;
};

// Each test builds a herd with cow() or herdCow(), adds file animals with fileAnimal(), calls
// match() and then reads the LSIDNo given to the file animals and the texts in reports(). The herd
// lives in two places, the database and the importer's ExistingAnimals, and both must tell the
// same story. Tests with several cases call reset() before each one, so that ids and keys can be
// used again.
class AnimalMatchingFixture : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        // The sheep cases of the weighing test store their animals with sex F under enterprise S1,
        // so the Sex table gets a row for that sex with animal type S.
        db().execute(QStringLiteral("INSERT INTO Sex (Sex, SexAT, SexReal, SexDesc) VALUES ('F', 'S', 'F', 'Ewe')"));
        // Creates the first MatchingRun, so tests that never call reset() themselves have one to
        // work with.
        reset();
    }

    // Brings the database, the importer and the reports back to the start of a case. References
    // returned earlier by cow(), fileAnimal() or reports() must not be used afterwards, since the
    // animals are cleared and the run is replaced. A test that needs other importer settings has
    // to make them after this call.
    void reset(std::int32_t mode = 10, const QString &enterprise = QStringLiteral("B1"))
    {
        // Only animals numbered from 100 up are removed, so a test must give its cows such ids or
        // they will leak into the next case. The line numbers are emptied completely, because a
        // single row there changes which passes are made.
        for (const char *sql : {"DELETE FROM Livestock WHERE LSIDNo >= 100", "DELETE FROM Movements WHERE MoveLSID >= 100",
                                "DELETE FROM Usage WHERE UseLSID >= 100", "DELETE FROM MROLineNos"})
            db().execute(QLatin1String(sql));
        // Clearing also restarts the file keys at F1, as fileAnimal() numbers by the count of
        // animals present.
        importer.ImportAnimals()->Animals.Clear();
        importer.ExistingAnimals()->Animals.Clear();
        importer.Deadstock()->DeadstockList.Clear();
        importer.UnmatchedResultLines.clear();
        importer.Init(mode);
        importer.Enterprise = enterprise;
        importer.AdvancedAnimalMatching = true;
        importer.ParlourLinksLoad = false;
        importer.Deadstock()->LoadExistingDeadstock(enterprise);
        // A new object gives empty reports and working values. Otherwise the notes of one case
        // would be counted in the next.
        matching = std::make_unique<MatchingRun>(importer);
    }

    // Stores a herd animal as Livestock and Movements rows and creates the matching object in
    // ExistingAnimals. The returned object has no events: a test that wants the herd to hold some
    // adds them to it, and they are not written to the Usage table.
    CLivestock &cow(std::int32_t lsid, const QString &code, const char *dob = "2015-01-01",
                    std::vector<Movement> moves = {}, const QString &type = QStringLiteral("B1"),
                    const QString &sex = QStringLiteral("F"))
    {
        // The tag follows from the id, 101 giving UK101, so different ids never share a tag or an
        // object key.
        const QString tag = QStringLiteral("UK%1").arg(lsid);
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSDOB, LSSex, LSDeleteInd) "
                                    "VALUES (?, ?, ?, ?, ?, ?, '')"),
                     {lsid, type, tag, code, QString::fromLatin1(dob), sex});
        // An animal without any entry movement has no on-farm period, so a birth on the date of
        // birth is supplied. Passing movements replaces this row, which lets a test describe a cow
        // that was bought in.
        if (moves.empty())
            moves.push_back({dob, "B"});
        for (const Movement &move : moves)
            db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType) "
                                        "VALUES (?, ?, 'M', ?, ?)"),
                         {lsid, type, QString::fromLatin1(move.date), QString::fromLatin1(move.type)});
        const veyanimals::cImport_Functions functions;
        CLivestock &animal = importer.ExistingAnimals()->Animals.Create(tag, {}, functions.CreateExistingAnimalKey(tag), lsid);
        animal.MgtCode = code;
        animal.Sex = sex;
        animal.DOB = date(dob);
        animal.LSIDType = type;
        return animal;
    }

    // Stores a cow whose code is always 7, so that the number alone cannot decide between
    // candidates. Calving and drying off become Usage rows in the database, from which lactations
    // are worked out, and are not added to the cow's object.
    void herdCow(const Herd &h)
    {
        std::vector<Movement> moves{{h.dob, "B"}};
        if (h.left)
            moves.push_back({h.left, "XE"});
        cow(h.lsid, QStringLiteral("7"), h.dob, moves, QStringLiteral("B1"), QLatin1String(h.sex));
        // A cow with calved set and dried null gets one row of item 1 and none of item 2.
        for (const auto &[item, day] : {std::pair{kCalving, h.calved}, std::pair{kDryOff, h.dried}})
            if (day)
                db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate) VALUES (?, 'B1', ?, ?)"),
                             {h.lsid, item, QString::fromLatin1(day)});
    }

    // A file animal under "F1", "F2", ... with one new event of the item on 3 March 2021.
    CLivestock &fileAnimal(const QString &code, std::int32_t item = kMastitis)
    {
        auto &animals = importer.ImportAnimals()->Animals;
        const QString key = QStringLiteral("F%1").arg(animals.count() + 1);
        CLivestock &animal = animals.Create(QStringLiteral("EVENTSMERGE") + key, {}, key);
        animal.MgtCode = code;
        // Item 0 gives an animal without events, for tests that add their own weighings or test
        // results.
        if (item > 0)
            animal.Usages.Create(date("2021-03-03"), item, {}, {}, 0, QStringLiteral("ZZ"));
        return animal;
    }

    // Call this after the herd and the file animals are complete. The reports fill up in the
    // current run until the next reset().
    void match() { import::matchAnimals(matching->run); }

    import::CImportFile importer;
    // Held by pointer because Reports has reference members and so cannot be assigned. A fresh
    // state needs a whole new object.
    std::unique_ptr<MatchingRun> matching;
    Reports &reports() { return matching->reports; }
};

// Codes are compared after trimming, raising to upper case and fitting to six characters: "7"
// meets 000007, "1234567" meets 234567 by its last six, and " a12 " meets A12. The last case comes
// with a link to 55 already set and keeps it, although cow 101 has its number.
TEST_F(AnimalMatchingFixture, NumbersMeetUnderNineCharacterKeys)
{
    cow(101, QStringLiteral("000007"));
    cow(102, QStringLiteral("234567"));
    cow(103, QStringLiteral("A12"));
    const struct {
        const char *code;
        std::int32_t lsid;
        std::int32_t expected;
    } cases[] = {{"7", 0, 101}, {"1234567", 0, 102}, {" a12 ", 0, 103}, {"8", 0, 0}, {"", 0, 0}, {"7", 55, 55}};
    // All six animals are added before the single match, so their keys F1 to F6 follow the order
    // of the cases, which the checking loop relies on.
    for (const auto &c : cases) {
        auto &animal = fileAnimal(QString::fromLatin1(c.code));
        animal.LSIDNo = c.lsid;
    }
    match();
    int i = 0;
    for (const auto &c : cases) {
        const auto &animal = importer.ImportAnimals()->Animals.Item(QStringLiteral("F%1").arg(++i));
        EXPECT_EQ(animal.LSIDNo, c.expected) << c.code;
    }
    // A match also copies the herd's details to the file animal: the short "7" becomes the full
    // code, and the type is filled in.
    const auto &seven = importer.ImportAnimals()->Animals.Item(QStringLiteral("F1"));
    EXPECT_EQ(seven.MgtCode, QStringLiteral("000007")) << "the herd's code";
    EXPECT_EQ(seven.LSIDType, QStringLiteral("B1"));
    EXPECT_TRUE(matching->run.anyMatch);
    // F4 is the code "8", which no cow has.
    EXPECT_EQ(reports().rejectedAnimals.keys(), QStringList{QStringLiteral("F4")})
        << "an empty number or a linked animal is not reported";
}

// The codes X1 and Z9 differ, so only the line number 12 can join the two animals. Both objects
// carry it in both rounds; the row in MROLineNos is the one difference, and without it the pass by
// line number is not made.
TEST_F(AnimalMatchingFixture, LineNumbersArePassedFirstOnlyWhenTheHerdHasThem)
{
    for (const bool lineNumbers : {false, true}) {
        reset();
        if (lineNumbers)
            db().execute(QStringLiteral("INSERT INTO MROLineNos (MROLSID, MROLNo) VALUES (201, 12)"));
        cow(201, QStringLiteral("X1")).MROID = 12;
        fileAnimal(QStringLiteral("Z9")).MROID = 12;
        match();
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F1")).LSIDNo, lineNumbers ? 201 : 0);
        EXPECT_EQ(reports().rejectedAnimals.size(), lineNumbers ? 0 : 1) << "reported once, in the last pass";
    }
}

// The herd holds the mastitis of 3 March and the calving of 1 February. The file brings both again
// plus a mastitis of 10 March, and only that last one survives.
TEST_F(AnimalMatchingFixture, AMergeDropsAndReportsEventsTheHerdHolds)
{
    auto &herd = cow(101, QStringLiteral("000007"));
    herd.Usages.Create(date("2021-03-03"), kMastitis, {}, {}, 900);
    herd.Calvings.Create(date("2021-02-01"), kCalving, QStringLiteral("B"), {}, 901);
    auto &animal = fileAnimal(QStringLiteral("7"));
    // A calving sits in both Usages and Calvings of the file animal. It has to go from both, yet
    // the report names it once.
    animal.Usages.Create(date("2021-02-01"), kCalving, QStringLiteral("B"));
    animal.Calvings.Create(date("2021-02-01"), kCalving, QStringLiteral("B"));
    animal.Usages.Create(date("2021-03-10"), kMastitis);
    match();
    ASSERT_EQ(animal.LSIDNo, 101);
    EXPECT_EQ(animal.Usages.Usages.count(), 1) << "the event after the duplicates stays";
    EXPECT_EQ(animal.Calvings.Usages.count(), 0);
    // The notes of one animal are joined by a bar under its file key, and they show the herd's
    // code rather than the file's "7".
    EXPECT_EQ(reports().rejectedAnimals.value(QStringLiteral("F1")),
              QStringLiteral("000007,03/03/2021,MASTITIS,DUPLICATE|000007,01/02/2021,CALVED,DUPLICATE"));
}

TEST_F(AnimalMatchingFixture, UnmatchedNewEventsAreReportedInTheLastPassOnly)
{
    db().execute(QStringLiteral("INSERT INTO MROLineNos (MROLSID, MROLNo) VALUES (300, 300)"));
    auto &animal = fileAnimal(QStringLiteral("000099"));
    animal.MROID = 99;
    animal.Usages.Create(date("2021-03-04"), kLame, {}, {}, 77); // stored already: not reported
    match();
    EXPECT_EQ(animal.LSIDNo, 0);
    EXPECT_EQ(animal.Usages.Usages.count(), 2) << "the events stay";
    EXPECT_EQ(reports().rejectedAnimals.value(QStringLiteral("F1")),
              QStringLiteral("000099,03/03/2021,MASTITIS,UNMATCHED"));
}

// The cow was bought on 5 March 2021, two days after the event, so her on-farm period does not
// cover it. The second sweep counts her first period from birth: born in 2019 she matches, but
// born on 4 March, a day after the event, she still does not.
TEST_F(AnimalMatchingFixture, SweepTwoLetsTheFirstPeriodStartAtBirth)
{
    const struct {
        const char *dob;
        std::int32_t expected;
    } cases[] = {{"2019-01-01", 101}, {"2021-03-04", 0}};
    for (const auto &c : cases) {
        reset();
        // The purchase is her only movement, as cow() adds a birth only when none are given.
        cow(101, QStringLiteral("7"), c.dob, {{"2021-03-05", "PE"}});
        fileAnimal(QStringLiteral("7"));
        match();
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F1")).LSIDNo, c.expected) << c.dob;
    }
}

// Every cow has code 7 and the file event is on 3 March 2021, so the choice rests on sex,
// presence, lactation and birth. For drying off, the cow born in 2015 would win by age but has
// never calved, which leaves 301. In the last two cases the lactation ended on 1 November 2020: a
// mastitis falls back to the dry cow, while a drying off finds nobody.
TEST_F(AnimalMatchingFixture, SexLactationsAndBirthNarrowTheCandidates)
{
    const struct {
        const char *name;
        std::vector<Herd> herd;
        std::int32_t item;
        // Zero means that the file animal must stay unmatched.
        std::int32_t expected;
    } cases[] = {
        {"born first wins", {{301, "2017-01-01"}, {302, "2015-01-01"}}, kMastitis, 302},
        {"equal births: indexed first", {{301, "2015-01-01"}, {302, "2015-01-01"}}, kMastitis, 301},
        {"a bull is no match for a female event", {{301, "2017-01-01"}, {302, "2010-01-01", "B"}}, kMastitis, 301},
        {"a cow off the farm is none", {{301, "2017-01-01"}, {302, "2010-01-01", "F", "2020-01-01"}}, kMastitis, 301},
        {"drying off needs a calved cow", {{301, "2017-01-01", "F", {}, "2019-01-01"}, {302, "2015-01-01"}}, kDryOff, 301},
        {"no cow left", {{302, "2015-01-01", "B"}}, kMastitis, 0},
        {"a mastitis case in the dry period finds its dry cow",
         {{301, "2017-01-01", "F", {}, "2019-01-01", "2020-11-01"}}, kMastitis, 301},
        {"drying off after the last lactation's end finds none",
         {{301, "2017-01-01", "F", {}, "2019-01-01", "2020-11-01"}}, kDryOff, 0},
    };
    for (const auto &c : cases) {
        // The cases use the ids 301 and 302 again, so the earlier cows have to be gone first.
        reset();
        for (const Herd &h : c.herd)
            herdCow(h);
        fileAnimal(QStringLiteral("7"), c.item);
        match();
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F1")).LSIDNo, c.expected) << c.name;
    }
}

// In this mode two equal candidates are not settled by taking the first, as they are for the
// mastitis event above. The result stays unmatched and is listed with M for several cows or N for
// none.
TEST_F(AnimalMatchingFixture, UnmatchedResultsOfMode18AreCodedByWhatWasFound)
{
    const struct {
        int cows;
        // The key holds the code, the ear tag and the test date, 3 March 2021 as 03032021. The
        // text holds the reason, then the value 12.5 and the result P.
        const char *key, *text;
    } cases[] = {{2, "1|M|L|000007,UK1|UML03032021", "Results with Multiple Matches||12.5|P"},
                 {0, "1|N|L|000007,UK1|UML03032021", "Unable to match Line Number||12.5|P"}};
    for (const auto &c : cases) {
        reset(18);
        // Cows 401 and 402 differ only in id and tag, so no narrowing step can separate them.
        for (int i = 0; i < c.cows; ++i)
            herdCow({401 + i, "2015-01-01", "F", {}, "2019-01-01"});
        auto &animal = fileAnimal(QStringLiteral("000007"), 0);
        animal.setEarTag(QStringLiteral("UK1"));
        auto &test = animal.JohnesResults.Create(date("2021-03-03"));
        test.Value = 12.5;
        test.Result = QStringLiteral("P");
        match();
        EXPECT_EQ(animal.LSIDNo, 0);
        // The whole map is compared, so an extra line would fail the test too.
        EXPECT_EQ(importer.UnmatchedResultLines, (QMap<QString, QString>{{QLatin1String(c.key), QLatin1String(c.text)}}));
    }
}

// A warning is due when the file's weight lies below the last one less an allowance of 10 kg for
// B1 and 1 kg for S1. So 500 is under 512 - 10 = 502 and is warned, while 505 is not; 38.5 is
// under 40 - 1 = 39. The weight of 4 is also under 39, but it is below the sheep birth weight of
// 5, and no warning is expected.
TEST_F(AnimalMatchingFixture, WeighingsOnADayTheHerdHoldsAreAmalgamatedAndLowOnesWarned)
{
    // The birth weights are keyed by the first letter of the enterprise, B for B1 and S for S1.
    g().g_dicBirthWeights.setItem(QStringLiteral("B"), 40.0);
    g().g_dicBirthWeights.setItem(QStringLiteral("S"), 5.0);
    const struct {
        const char *enterprise;
        double weight, last;
        const char *warning;
    } cases[] = {{"B1", 500, 512, "(512.0 on 01/02/21) minus 10 Kgs"},
                 {"B1", 505, 512, nullptr},
                 {"S1", 38.5, 40, "(40.0 on 01/02/21) minus 1 Kgs"},
                 {"S1", 4, 40, nullptr}};
    for (const auto &c : cases) {
        reset(25, QLatin1String(c.enterprise));
        auto &herd = cow(101, QStringLiteral("7"), "2015-01-01", {}, QLatin1String(c.enterprise));
        // The herd already holds a weighing and a mastitis on the file's day. The weighing must be
        // merged with the file's, the mastitis refused as a duplicate.
        herd.Usages.Create(date("2021-03-03"), kWeighed, QStringLiteral("V"), {}, 900, {}, QStringLiteral("Scales"), c.last);
        herd.Usages.Create(date("2021-03-03"), kMastitis, {}, {}, 901, {}, {}, 1);
        // The pair is the date serial and the weight, under the herd animal's id. The warning
        // quotes both, as in "512.0 on 01/02/21".
        reports().lastWeighing.insert(101, {date("2021-02-01").serial, c.last});
        auto &animal = fileAnimal(QStringLiteral("7"), 0);
        animal.Usages.Create(date("2021-03-03"), kWeighed, QStringLiteral("V"), {}, 0, {}, {}, c.weight);
        animal.Usages.Create(date("2021-03-03"), kMastitis, {}, {}, 0, {}, {}, 1);
        // The animal's file lines are separated by line breaks, each with its text, a tab and a
        // number. The expected reports quote the second line, not the first.
        reports().unmatched.insert(QStringLiteral("F1"), QStringLiteral("first\t2\nsecond, 7\t5"));
        match();
        ASSERT_EQ(animal.LSIDNo, 101) << c.enterprise << c.weight;
        const QString line = QStringLiteral("\tsecond, 7\t5\t");
        EXPECT_EQ(reports().warnings.size(), c.warning ? 1 : 0) << c.enterprise << c.weight;
        if (c.warning)
            EXPECT_EQ(reports().warnings.value(QStringLiteral("1")),
                      QStringLiteral("Weight in file less than current weight ") + QLatin1String(c.warning) + line +
                          QStringLiteral("LIVE WEIGHT"));
        EXPECT_EQ(reports().amalgamated.value(QStringLiteral("1")),
                  QStringLiteral("Existing event on same date, will be amalgamated") + line + QStringLiteral("LIVE WEIGHT"));
        EXPECT_EQ(reports().rejectedEvents.value(QStringLiteral("1")),
                  QStringLiteral("Duplicated event on same date, will be rejected") + line + QStringLiteral("MASTITIS"));
        ASSERT_EQ(animal.Usages.Usages.count(), 1) << "the duplicated event is dropped";
        const auto &weighing = *animal.Usages.Usages.begin();
        // The remaining event is the file's weighing, which has taken over the id and description
        // of the herd's record and is flagged as an update of it.
        EXPECT_EQ(weighing.UseID, 900);
        EXPECT_EQ(weighing.UseDesc, QStringLiteral("Scales"));
        EXPECT_EQ(weighing.UpdateFlag, 1);
        EXPECT_TRUE(reports().unmatched.isEmpty());
    }
    // No cow has code 8, so this animal finds no match and its note must not be cleared as the
    // matched ones were.
    reset(25);
    cow(101, QStringLiteral("7"));
    reports().unmatched.insert(QStringLiteral("F1"), QStringLiteral("lost\t3"));
    fileAnimal(QStringLiteral("8"), 0).Usages.Create(date("2021-03-03"), kWeighed, QStringLiteral("V"), {}, 0, {}, {}, 400);
    match();
    EXPECT_EQ(reports().unmatched.size(), 1) << "an unmatched animal's lines stay";
}

// Each round has one reason to do nothing: mode 10 runs with advanced matching off, mode 30 with
// it on. The codes are equal, so a match would otherwise be made, and the empty report shows that
// the animals were not even tried.
TEST_F(AnimalMatchingFixture, NothingChangesWithoutAdvancedMatchingOrInMode30)
{
    for (const int mode : {10, 30}) {
        reset(mode);
        importer.AdvancedAnimalMatching = mode == 30;
        cow(101, QStringLiteral("7"));
        fileAnimal(QStringLiteral("7"));
        match();
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F1")).LSIDNo, 0) << mode;
        EXPECT_TRUE(reports().rejectedAnimals.isEmpty());
    }
}

// Two file animals carry the number of a single cow. The first one takes her and the second is
// left without a link.
TEST_F(AnimalMatchingFixture, AParlourLinkTakesAHerdCowOnce)
{
    reset(4);
    // Set after reset(), which turns it off.
    importer.ParlourLinksLoad = true;
    cow(101, QStringLiteral("7"));
    fileAnimal(QStringLiteral("7"));
    fileAnimal(QStringLiteral("7"));
    match();
    EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F1")).LSIDNo, 101);
    EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("F2")).LSIDNo, 0);
}

using SimulatedHerdMatchingTest = ImportRunFixture;

// Exports a simulated herd's own mastitis cases and matches them back to that herd, together with
// one added line dated after a cow had left. Each exported line must find its cow and be dropped
// as a duplicate; the added one must stay unmatched and be reported.
TEST_F(SimulatedHerdMatchingTest, AMergeOfTheHerdsEventsFindsEachLinesCowAndNoneAfterSheLeft)
{
    veyanimals::HerdSimulationSettings settings;
    settings.cows = 60;
    settings.years = 3;
    // A fixed seed gives the same herd on every run.
    settings.seed = 11;
    settings.endDate = date("2024-03-31");
    veyanimals::simulateHerd(db(), settings);
    // The herd's mastitis lines: each names a cow of the herd.
    QString csv;
    // The first line is kept because csv is still empty then, and it holds the headings that
    // fileAnimalsFromEvents() looks up.
    for (const QString &line : QString::fromUtf8(veyanimals::simulatedEventsCsvText(db())).split(QStringLiteral("\r\n")))
        if (csv.isEmpty() || line.contains(QLatin1String(",MASTITIS,")))
            csv += line + QStringLiteral("\r\n");
    // The codes are padded to six characters in the same way as the file animals' line numbers, so
    // the two can be compared directly.
    QMap<QString, std::int32_t> herdByLine;
    for (auto rs = db().openRecordset(QStringLiteral("SELECT LSMgtCode, LSIDNo FROM Livestock WHERE LSMgtCode <> ''"),
                                      dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        herdByLine.insert((QStringLiteral("000000") + rs["LSMgtCode"].toString()).right(6), rs["LSIDNo"].toLong());
    // Sorted by date, so the first row is the earliest exit from the herd.
    auto exit = db().openRecordset(QStringLiteral("SELECT LSMgtCode, MoveDate FROM Livestock INNER JOIN Movements ON "
                                                  "MoveLSID = LSIDNo WHERE MoveType = 'M' AND substr(MoveIDType, 1, 1) = 'X' "
                                                  "ORDER BY MoveDate"),
                                   dao::RecordsetType::Snapshot);
    ASSERT_FALSE(exit.eof());
    const QString lateLine = (QStringLiteral("000000") + exit["LSMgtCode"].toString()).right(6);
    // Date serials count days, so this is 30 days after she left.
    const QString lateDate = vb::formatDate(vb::Date{exit["MoveDate"].toDate().serial + 30}, QStringLiteral("dd/mm/yyyy"));
    // The cells must stand in the order of the exported headings. The code goes in unpadded, since
    // the helper pads it.
    csv += lateDate + QLatin1Char(',') + exit["LSMgtCode"].toString() + QStringLiteral(",MASTITIS,1,0,1,0,0,0\r\n");

    import::CImportFile importer;
    importer.Init(10);
    importer.AdvancedAnimalMatching = true;
    importer.setImportFile(dir.write(QStringLiteral("events.csv"), csv.toUtf8()));
    importer.setStage(QStringLiteral("ValidUsageImportFile"), [](import::CImportFile &, import::ImportRunData &r) {
        r.stockItemList = QString::number(kMastitis); // the herd's mastitis events come with its cows
        return true;
    });
    int lines = 0, matched = 0, duplicatesLeft = 0;
    QStringList wrong;
    QString lateAnimal;
    // Starts at -1 so that the later check for 0 fails if the added line is never found.
    std::int32_t lateMatch = -1;
    import::readers::NoteMap rejected;
    // The matching is done inside this stage, when the run has reached the commit, and the file
    // animals are made here from the text. The lambda writes to the locals above, which are
    // checked once run() has returned.
    importer.setStage(QStringLiteral("CommitSequence"), [&](import::CImportFile &i, import::ImportRunData &) {
        fileAnimalsFromEvents(i, csv);
        MatchingRun matching(i);
        import::matchAnimals(matching.run);
        for (const CLivestock &animal : i.ImportAnimals()->Animals) {
            ++lines;
            const QString line = animal.Identifier.left(6);
            // The cow that left may have earlier cases under the same line number, so the date is
            // needed as well. The count is tested first because begin() may only be read when an
            // event is left.
            const bool late = line == lateLine && animal.Usages.Usages.count() == 1 &&
                              vb::formatDate(animal.Usages.Usages.begin()->UseDate, QStringLiteral("dd/mm/yyyy")) == lateDate;
            if (late) {
                lateAnimal = animal.Identifier;
                lateMatch = animal.LSIDNo;
                continue;
            }
            matched += animal.LSIDNo > 0;
            // An unknown line gives 0 here and would equal an unmatched animal; the count of
            // matches catches that case.
            if (animal.LSIDNo != herdByLine.value(line))
                wrong << animal.Identifier;
            duplicatesLeft += animal.Usages.Usages.count();
        }
        // Copied out because the MatchingRun ends with this stage.
        rejected = matching.reports.rejectedAnimals;
        return false;
    });
    run(importer);
    // Guards against a simulation with hardly any cases, which would let the other checks pass
    // without proving much.
    ASSERT_GT(lines, 20);
    EXPECT_EQ(matched, lines - 1);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(duplicatesLeft, 0) << "each line's case is its cow's own";
    EXPECT_EQ(lateMatch, 0);
    EXPECT_EQ(rejected.value(lateAnimal), lateLine + QLatin1Char(',') + lateDate + QStringLiteral(",MASTITIS,UNMATCHED"));
}

} // namespace

} // namespace animal_matching_tests
