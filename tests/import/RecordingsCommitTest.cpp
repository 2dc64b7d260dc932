// The milk recordings and Johne's tests an import writes: one row per animal and day.
#include "ImportRunFixture.h"

#include "import/ProgramStages.h"

#include <QSignalSpy>

// Everything of this file, apart from the other test sources compiled with it.
namespace recordings_commit_tests {

namespace {

using importtest::ImportRunFixture;

vb::Date day(int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); }

// A recording as a test states it. A quantity of -1 stands for a milking the file did not give,
// while 0 is a given quantity of nothing; fat, protein, lactose and cell count use 0 for no value.
// The defaults let a case name only the leading values it needs, so {10} is one milking of 10 and
// nothing else.
struct Milk {
    Milk(double q1_ = -1, double q2_ = -1, double q3_ = -1, double fat_ = 0, double protein_ = 0, double lactose_ = 0,
         double scc_ = 0, const QString &sample_ = {})
        : q1(q1_), q2(q2_), q3(q3_), fat(fat_), protein(protein_), lactose(lactose_), scc(scc_), sample(sample_)
    {
    }
    double q1, q2, q3, fat, protein, lactose, scc;
    QString sample;
};

// The helpers fill an importer with animals and recordings, run CreateRecordings on it and read
// MilkAn back as text. GoogleTest builds a new fixture object for each test, so importer and run
// start fresh, but they are shared by all steps inside one test.
class RecordingsCommitTest : public ImportRunFixture {
protected:
    veyanimals::CLivestock &cow(std::int32_t lsid, const QString &tag = QStringLiteral("UK1"))
    {
        return importer.ImportAnimals()->Animals.Create(tag, {}, tag, lsid);
    }
    static void record(veyanimals::CLivestock &animal, const vb::Date &date, const Milk &m)
    {
        // Create takes lactose before protein, whereas Milk lists protein first. All of these are
        // doubles, so a swapped pair would compile and only show up as a wrong protein in row().
        animal.MilkRecordings.Create(date, m.q1, m.q2, m.q3, m.fat, m.lactose, m.protein, m.scc, m.sample);
    }
    // Puts a row in the table before the import, so that CreateRecordings has something to edit.
    // Protein 3.2, lactose 4.6 and cell count 150 are fixed; a 3.2 or 150 in an expected row
    // therefore means that the stored value was kept.
    void store(std::int32_t lsid, const vb::Date &date, const vb::Variant &q1, const vb::Variant &q2,
               const vb::Variant &q3, const vb::Variant &fat, const QString &sample = QStringLiteral("S1"))
    {
        db().execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                    "MALactose, MASCC, MASampleID, MABScan) VALUES (?, ?, ?, ?, ?, ?, 3.2, 4.6, 150, ?, 0)"),
                     {lsid, date, q1, q2, q3, fat, sample});
    }
    // Gives the animal's row for the day as comma-separated text, "none" if there is no row. Null
    // is spelled out, which keeps it apart from 0 and from an empty sample ID. Lactose is not
    // selected, and only the first matching row is read, so tests that care about doubled rows
    // also check rows().
    QString row(std::int32_t lsid, const vb::Date &date)
    {
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MASCC, MASampleID FROM MilkAn "
                           "WHERE MALSID = ? AND MADate = ?"),
            dao::RecordsetType::Snapshot, {lsid, date});
        if (rs.eof())
            return QStringLiteral("none");
        QStringList values;
        for (int i = 0; i < 7; ++i)
            values << (rs.value(i).isNull() ? QStringLiteral("Null") : rs.value(i).toString());
        return values.join(QLatin1Char(','));
    }
    long rows() { return db().scalar(QStringLiteral("SELECT Count(*) FROM MilkAn")).toLong(); }
    // The total serves as the base of the progress percentage; it does not limit how many
    // recordings are written.
    void commit(std::int32_t total)
    {
        run.lngTotRecordings = total;
        import::CreateRecordings(importer, run);
    }

    import::CImportFile importer;
    import::ImportRunData run;
};

TEST_F(RecordingsCommitTest, AnEditKeepsWhatTheRulesKeep)
{
    struct Case {
        const char *name;
        Milk stored;    // Qty1..3 and Fat of the stored row (-9: Null)
        Milk given;
        bool parlour;
        QString after;
    };
    const vb::Date d = day(2024, 3, 1);
    // Quantities are compared as day sums: 5 + 10 + 0 equals the stored 10 + 5 + 0, so the stored
    // split stays, while 12 against 15 replaces all three. Missing milkings must count as nothing
    // here: with -1 added in, 23.3 would become 21.3 and no longer match 15.1 + 8.2. Protein, cell
    // count and sample ID are kept when the file gives 0 or an empty text, as the 3.2, 150 and S1
    // show.
    const Case cases[] = {
        {"equal sums keep the quantities", {10, 5, 0, 4.1}, {5, 10, 0, 4.1}, false, "10,5,0,4.1,3.2,150,S1"},
        {"another sum takes the file's day, a milking given none emptied", {10, 5, 0, 4.1}, {12, 0, -1, 4.1}, false,
         "12,0,Null,4.1,3.2,150,S1"},
        {"parlour links take only quantities above 0", {10, 5, 7, 4.1}, {12, 0, -1, 4.1}, true, "12,5,7,4.1,3.2,150,S1"},
        {"a fat of 0 never overwrites", {10, 5, 0, 4.1}, {10, 5, 0, 0}, false, "10,5,0,4.1,3.2,150,S1"},
        {"a new fat replaces the stored one", {10, 5, 0, 4.1}, {10, 5, 0, 3.9, 0, 0, 210, "S2"}, false,
         "10,5,0,3.9,3.2,210,S2"},
        {"a Null fat is not replaced", {10, 5, 0, -9}, {10, 5, 0, 3.9}, false, "10,5,0,Null,3.2,150,S1"},
        // A milking stored empty or given without a quantity holds no milk in the day's yield.
        {"a Null milking counts none: another yield takes the quantities", {10, -9, 0, 4.1}, {1, 2, 3, 4.1}, false,
         "1,2,3,4.1,3.2,150,S1"},
        {"a day's yield alone replaces the held one", {23, -9, -9, 4.1}, {25, -1, -1, 4.1}, false,
         "25,Null,Null,4.1,3.2,150,S1"},
        {"a day's yield alone, the same, keeps it", {23, -9, -9, 4.1}, {23, -1, -1, 4.1}, false,
         "23,Null,Null,4.1,3.2,150,S1"},
        {"a day's yield alone replaces the held milkings 2 and 3", {12, 13, 0, 4.1}, {26, -1, -1, 4.1}, false,
         "26,Null,Null,4.1,3.2,150,S1"},
        // A reader's values are singles: equal to the stored ones at a single's precision, they change nothing.
        {"a day's yield as a single, the held milkings' sum, keeps them", {15.1, 8.2, -9, 4.1},
         {static_cast<float>(23.3), -1, -1, 4.1}, false, "15.1,8.2,Null,4.1,3.2,150,S1"},
        {"a fat as a single, the held one, keeps it", {10, 5, 0, 4.12}, {10, 5, 0, static_cast<float>(4.12)}, false,
         "10,5,0,4.12,3.2,150,S1"},
    };
    // Each case gets its own animal, starting at 101, because all cases share one date and the
    // rows of earlier cases stay in the table.
    std::int32_t lsid = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The marker for Null is -9 rather than -1, so it cannot be mixed up with the -1 of a
        // milking not given.
        const auto stored = [](double v) { return v == -9 ? vb::Variant::null() : vb::Variant(v); };
        store(++lsid, d, stored(c.stored.q1), stored(c.stored.q2), stored(c.stored.q3), stored(c.stored.fat));
        import::CImportFile one;
        one.ParlourLinksLoad = c.parlour;
        record(one.ImportAnimals()->Animals.Create(QStringLiteral("T"), {}, QStringLiteral("T"), lsid), d, c.given);
        run.lngTotRecordings = 1;
        import::CreateRecordings(one, run);
        EXPECT_EQ(row(lsid, d), c.after);
        // The count covers recordings handled, not rows changed: it is 1 even where the stored row
        // stays exactly as it was.
        EXPECT_EQ(one.TotalRecordingsImported, 1);
    }
}

TEST_F(RecordingsCommitTest, NewRowsLeaveMissingMilkingsNullAndSkipRecordingsWithoutData)
{
    veyanimals::CLivestock &a = cow(7);
    record(a, day(2024, 1, 10), {12.5, -1, 3, 4.0, 3.3, 4.7, 95, QStringLiteral("X9")});
    record(a, day(2024, 2, 10), {1, -1, 0});     // 1 - 1 + 0: no data
    // Unlike the February recording, whose sum comes to 0, this one does get a row: it is the
    // second of the two counted below, and its date becomes the last one imported.
    record(a, day(2024, 3, 10), {-1, -1, -1, 0, 0, 0, 0, QStringLiteral("ONLYSAMPLE")});
    cow(0, QStringLiteral("UK2")).MilkRecordings.Create(day(2024, 4, 1), 20); // no dataset row: not visited
    QSignalSpy updated(&importer, &import::CImportFile::RecordingsUpdated);
    // The total of 4 includes the recording of the animal without a dataset row. Three are
    // visited, the skipped February one among them, so progress ends at 3 of 4, which is 75.
    commit(4);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(row(7, day(2024, 1, 10)), QStringLiteral("12.5,Null,3,4,3.3,95,X9"));
    EXPECT_EQ(row(7, day(2024, 2, 10)), QStringLiteral("none"));
    EXPECT_EQ(importer.TotalRecordingsImported, 2);
    EXPECT_EQ(importer.LastRecordingImported(), day(2024, 3, 10));
    ASSERT_EQ(updated.size(), 3);
    EXPECT_FLOAT_EQ(updated.last().at(1).toFloat(), 75.0f);
}

TEST_F(RecordingsCommitTest, OneRowPerAnimalAndDayAlsoWhenTheTableStartedEmpty)
{
    // The file's cow and the bulk tank carry the same dataset animal: the second edits the first's row.
    record(cow(9), day(2024, 5, 1), {10, 5, 0, 4.0});
    record(importer.BulkTankAnimals()->Animals.Create(QStringLiteral("TANK"), {}, QStringLiteral("TANK"), 9),
           day(2024, 5, 1), {8, 8, 0, 4.5});
    // Ties the herd recordings to animal 9, so they land on the same row as the cow and the tank.
    run.bulkTankId = 9;
    importer.HerdRecordings()->Recordings.Create(day(2024, 5, 1), 30, 0, 0, 4.2);
    commit(1);
    EXPECT_EQ(rows(), 1);
    // The day sums 15, 16 and 30 all differ, so each recording replaces the one before, and the
    // herd's values remain because it is written last. Three recordings count as imported although
    // they share one row.
    EXPECT_EQ(row(9, day(2024, 5, 1)), QStringLiteral("30,0,0,4.2,0,0,"));
    EXPECT_EQ(importer.TotalRecordingsImported, 3);
}

TEST_F(RecordingsCommitTest, SelectionByLoadSettingsAndLowerBound)
{
    struct Case {
        const char *name;
        bool recordingsLoad, previous;
        vb::Date from;
        int written;
    };
    // The bound is inclusive: from 1 February, the recordings of 1 February and 1 March are both
    // written, giving 2. An empty date sets no bound.
    const Case cases[] = {
        {"a full load takes all", false, false, {}, 3},
        {"a recordings-only load takes the last date", true, false, {}, 1},
        {"with the previous recordings it takes all", true, true, {}, 3},
        {"nothing before the lower bound", false, false, day(2024, 2, 1), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use animal 5 and the same three dates, so the table is emptied to let each one
        // begin without rows to edit.
        db().execute(QStringLiteral("DELETE FROM MilkAn"));
        import::CImportFile one;
        one.setRecordingsLoad(c.recordingsLoad);
        one.LoadPreviousRecordings = c.previous;
        one.MilkRecordingsFrom = c.from;
        // Matches the latest of the three dates recorded below; a recordings-only load picks just
        // that one.
        one.LastRecordingDate = day(2024, 3, 1);
        veyanimals::CLivestock &a = one.ImportAnimals()->Animals.Create(QStringLiteral("A"), {}, QStringLiteral("A"), 5);
        for (int month = 1; month <= 3; ++month)
            record(a, day(2024, month, 1), {10});
        run.lngTotRecordings = 3;
        import::CreateRecordings(one, run);
        EXPECT_EQ(one.TotalRecordingsImported, c.written);
    }
}

TEST_F(RecordingsCommitTest, ProgressWithoutVisitsOrWithoutATotalReportsAHundred)
{
    QSignalSpy started(&importer, &import::CImportFile::RecordingsStarted);
    QSignalSpy updated(&importer, &import::CImportFile::RecordingsUpdated);
    commit(0);
    ASSERT_EQ(started.size(), 1);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0).at(0).toInt(), 0);
    EXPECT_FLOAT_EQ(updated.at(0).at(1).toFloat(), 100.0f);

    // Herd recordings only: the total handed in is 0, yet each step reports 100.
    updated.clear();
    run.bulkTankId = 3;
    importer.HerdRecordings()->Recordings.Create(day(2024, 5, 2), 900);
    commit(0);
    // The start signal reports 1 although the total passed in is 0, so herd recordings are added
    // to it. The started spy was not cleared, hence last().
    EXPECT_EQ(started.last().at(0).toInt(), 1);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_FLOAT_EQ(updated.at(0).at(1).toFloat(), 100.0f);
}

TEST_F(RecordingsCommitTest, ModeThirtyWritesNothing)
{
    importer.Init(30);
    // A single quantity of 10 is enough for a row in other modes, so the empty table comes from
    // the mode alone.
    record(cow(4), day(2024, 1, 1), {10});
    commit(1);
    EXPECT_EQ(rows(), 0);
}

// Inherits the helpers, importer and run of the milk tests; the tests of the base fixture are not
// run again through it.
class JohnesCommitTest : public RecordingsCommitTest {
protected:
    // Lists all tests of an animal in date order, joined by a bar, so a doubled row would show up
    // as an extra entry. No rows give an empty text.
    QString johnes(std::int32_t lsid)
    {
        QStringList out;
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT JADate, JAValue, JAResult, JAThresholdP FROM JohnesAn WHERE JALSID = ? ORDER BY JADate"),
            dao::RecordsetType::Snapshot, {lsid});
        for (; !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.value(0).toString(), rs.value(1).isNull() ? QStringLiteral("Null") : rs.value(1).toString(),
                            rs.value(2).toString(), rs.value(3).toString());
        return out.join(QLatin1Char('|'));
    }
    static void test(veyanimals::CLivestock &animal, const vb::Date &date, const vb::Variant &value,
                     const QString &result)
    {
        veyanimals::CJohnes &t = animal.JohnesResults.Create(date);
        t.Value = value;
        t.Result = result;
        t.Threshold = 20.0;
    }
};

TEST_F(JohnesCommitTest, OneRowPerAnimalAndDayAndAnEditCopiesEveryValue)
{
    db().execute(QStringLiteral("INSERT INTO JohnesAn (JALSID, JADate, JAValue, JAResult, JAThresholdP) "
                                "VALUES (11, '2024-02-01', 35, 'P', 20)"));
    // The Null value replaces the stored 35. This differs from milk rows, where an absent fat
    // leaves the stored one alone.
    test(cow(11), day(2024, 2, 1), vb::Variant::null(), QStringLiteral("N"));
    veyanimals::CLivestock &other = cow(12, QStringLiteral("UK2"));
    test(other, day(2024, 2, 1), 5.0, QStringLiteral("N"));
    test(other, day(2023, 12, 1), 7.0, QStringLiteral("N"));
    // The same animal again through the bulk tank set: its row is edited, not doubled.
    test(importer.BulkTankAnimals()->Animals.Create(QStringLiteral("T"), {}, QStringLiteral("T"), 12), day(2024, 2, 1),
         6.0, QStringLiteral("I"));
    cow(0, QStringLiteral("UK3")).JohnesResults.Create(day(2024, 2, 1));
    QSignalSpy updated(&importer, &import::CImportFile::JohnesUpdated);
    // Five tests exist but the one of the animal with dataset number 0 is not visited. The four
    // visits end at 4 of 5, which is 80, and a fifth signal then closes with 100.
    run.lngTotJohnes = 5;
    import::CreateJohnesResults(importer, run);
    EXPECT_EQ(johnes(11), QStringLiteral("01/02/2024 Null N 20"));
    EXPECT_EQ(johnes(12), QStringLiteral("01/12/2023 7 N 20|01/02/2024 6 I 20"));
    // Counts the edit through the bulk tank set as well: four tests handled, three rows in the
    // table.
    EXPECT_EQ(importer.TotalJohnesImported, 4);
    EXPECT_EQ(importer.LastJohnesImported(), day(2024, 2, 1));
    ASSERT_EQ(updated.size(), 5);
    EXPECT_FLOAT_EQ(updated.at(3).at(1).toFloat(), 80.0f);
    EXPECT_FLOAT_EQ(updated.last().at(1).toFloat(), 100.0f);
}

TEST_F(JohnesCommitTest, NoTestsGiveOneClosingHundred)
{
    // With no tests and a total of 0 there is nothing to divide by, yet listeners still get one
    // signal with count 0 and 100 percent.
    QSignalSpy updated(&importer, &import::CImportFile::JohnesUpdated);
    run.lngTotJohnes = 0;
    import::CreateJohnesResults(importer, run);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0).at(0).toInt(), 0);
    EXPECT_FLOAT_EQ(updated.at(0).at(1).toFloat(), 100.0f);
}

} // namespace

} // namespace recordings_commit_tests
