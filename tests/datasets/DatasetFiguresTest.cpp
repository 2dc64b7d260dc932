// Live-cow count, data date and dataset overview on small hand-built datasets.
#include "support/ProgramFolderFixture.h"

#include "dao/Recordset.h"
#include "datasets/DataDate.h"
#include "datasets/DatasetOverview.h"
#include "datasets/LiveCowCount.h"

using namespace datasets;

namespace {

// Checks the figures worked out from a dataset, each case on a small file of its own. The helpers
// cow, move and calving return SQL statements ended by a semicolon, so a case joins them with +
// into one script. open() applies the script to a new dataset file and installs it as g().DBDll,
// where the counting and date functions find it without being handed a path. GetDataSetOverview is
// given a path instead and must leave DBDll as it was. The working date g().g_dtmToday is shared
// state too.
class DatasetFiguresTest : public ProgramFolderFixture {
protected:
    // Opens a template copy with the SQL applied as the program's dataset.
    void open(const QString &sql)
    {
        CloseProgramDataSet();
        const QString path = datasetFile(QStringLiteral("case%1.CDF").arg(++m_count), sql);
        g().DBDll = dao::Database::open(path);
    }

    // Gives each open() in a test a new file name: case1.CDF, then case2.CDF. The test framework
    // makes a new fixture object for each test, so the numbering restarts there.
    int m_count = 0;
};

// Livestock, movement and calving rows of one animal.
QString cow(int id, const char *sex = "F", const char *deleted = "")
{
    // The first arg() fills both places of %1, so cow(7) gets number 7 and ear tag UK7.
    return QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex, LSDeleteInd) VALUES (%1, 'B1', "
                          "'UK%1', '%2', '%3');")
        .arg(id)
        .arg(QString::fromLatin1(sex), QString::fromLatin1(deleted));
}
QString move(int id, const char *date, const char *type)
{
    // MoveIDType takes the letter just as given; one case relies on this to store a lower-case p.
    return QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveDate, MoveIDType, MoveSubType) VALUES "
                          "(%1, 'B1', '%2', '%3', '');")
        .arg(id)
        .arg(QString::fromLatin1(date), QString::fromLatin1(type));
}
QString calving(int id, const char *date)
{
    // Item 1 is the calving item. One case also calls this for animal 9, which gets no Livestock
    // row and so must not be counted.
    return QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDSIDType, UseDate) VALUES "
                          "(%1, 'B1', 1, 'ZZ', '%2');")
        .arg(id)
        .arg(QString::fromLatin1(date));
}

TEST_F(DatasetFiguresTest, LiveCowCount)
{
    const struct {
        const char *name;
        QString sql;
        int expected;
    } cases[] = {
        {"empty herd", {}, 0},
        {"no calvings", cow(1) + move(1, "2020-01-01", "P"), 0},
        {"calved, no movement", cow(1) + calving(1, "2021-01-01"), 0},
        {"bought and calved", cow(1) + move(1, "2020-01-01", "P") + calving(1, "2021-01-01"), 1},
        {"born here, heifer code", cow(1, "H") + move(1, "2020-01-01", "B") + calving(1, "2022-01-01"), 1},
        {"bought then sold", cow(1) + move(1, "2020-01-01", "P") + move(1, "2022-01-01", "Y") + calving(1, "2021-01-01"), 0},
        {"sold then bought back", cow(1) + move(1, "2020-01-01", "Y") + move(1, "2022-01-01", "P") + calving(1, "2021-01-01"), 1},
        {"retag after purchase", cow(1) + move(1, "2020-01-01", "P") + move(1, "2022-01-01", "T") + calving(1, "2021-01-01"), 1},
        {"transfer after death", cow(1) + move(1, "2020-01-01", "P") + move(1, "2021-06-01", "Z") + move(1, "2022-01-01", "I") + calving(1, "2021-01-01"), 0},
        {"purchase letter in lower case", cow(1) + move(1, "2020-01-01", "p") + calving(1, "2021-01-01"), 0},
        {"male", cow(1, "M") + move(1, "2020-01-01", "P") + calving(1, "2021-01-01"), 0},
        {"reference animal", cow(1, "F", "R") + move(1, "2020-01-01", "P") + calving(1, "2021-01-01"), 0},
        {"calving before entry", cow(1) + calving(1, "2019-01-01") + move(1, "2020-01-01", "P"), 1},
        {"several animals, interleaved rows",
         cow(1) + cow(2) + cow(3, "M") + cow(4) + move(2, "2020-01-01", "P") + move(1, "2020-01-01", "P") +
             move(3, "2020-01-01", "P") + move(4, "2020-01-01", "P") + move(4, "2023-01-01", "X") + calving(3, "2021-01-01") +
             calving(2, "2021-01-01") + calving(1, "2021-02-01") + calving(1, "2022-02-01") + calving(4, "2021-01-01") +
             calving(9, "2021-01-01") + move(9, "2020-01-01", "P"),
         2},
    };
    for (const auto &c : cases) {
        open(c.sql);
        EXPECT_EQ(CountLiveCowsInDataSet(), c.expected) << c.name;
    }
}

TEST_F(DatasetFiguresTest, MainBreedingStockType)
{
    // B1 is preferred and is also the fallback: it comes back with no B type left, and when it is
    // batch-only with nothing to replace it. Only the last case gives B2, where B2 has flag 0 and
    // B1 has -1.
    const struct {
        const char *name;
        const char *sql;
        const char *expected;
    } cases[] = {
        {"the template's dairy cows", "", "B1"},
        {"no cattle type", "DELETE FROM StockTypes WHERE STType LIKE 'B%'", "B1"},
        {"only batch types", "UPDATE StockTypes SET STBNoFlag = -1 WHERE STType = 'B1'", "B1"},
        {"B1 and B2", "INSERT INTO StockTypes (STType, STBNoFlag) VALUES ('B2', 0)", "B1"},
        {"B1 in batches", "INSERT INTO StockTypes (STType, STBNoFlag) VALUES ('B2', 0); UPDATE StockTypes SET STBNoFlag = -1 WHERE STType = 'B1'", "B2"},
    };
    for (const auto &c : cases) {
        open(QString::fromLatin1(c.sql));
        EXPECT_EQ(GetMainBreedingStockType(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(DatasetFiguresTest, LastEventDateStopsAtTheWorkingDate)
{
    // Stock items: 1 calved (B), 3 weighed (V); 50 a service sire (ZI).
    const QString sire = QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed) VALUES (50, 'ZI', 'SIRE', '');");
    // arg() fills the lowest marker still left, so the calls run type, item, date although the
    // parameters run item, date, type.
    auto use = [](int item, const char *date, const char *type = "B1") {
        return QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate) VALUES (1, '%1', %2, '%3');")
            .arg(QString::fromLatin1(type))
            .arg(item)
            .arg(QString::fromLatin1(date));
    };
    // An event later than the working date gives the working date itself, not the last event
    // before it: 1 March and 1 June with today at 20 May gives 20 May. The same date is the answer
    // when no event counts.
    const struct {
        const char *name;
        QString sql;
        QDate expected;
    } cases[] = {
        {"no events", {}, QDate(2024, 5, 20)},
        {"a calving", use(1, "2024-03-01"), QDate(2024, 3, 1)},
        {"an event after the working date", use(1, "2024-03-01") + use(1, "2024-06-01"), QDate(2024, 5, 20)},
        {"weighings do not count", use(1, "2024-03-01") + use(3, "2024-04-01"), QDate(2024, 3, 1)},
        {"a service with a sire item counts", sire + use(1, "2024-03-01") + use(50, "2024-04-01"), QDate(2024, 4, 1)},
        {"another stock type", use(1, "2024-03-01", "B2"), QDate(2024, 5, 20)},
        {"an event whose item is gone does not count", use(1, "2024-03-01") + use(99, "2024-04-01"), QDate(2024, 3, 1)},
    };
    for (const auto &c : cases) {
        open(c.sql);
        g().g_dtmToday = vb::fromQDate(QDate(2024, 5, 20));
        EXPECT_EQ(vb::toQDate(GetLastEventDate(QStringLiteral("B1"))), c.expected) << c.name;
    }

    // A second SetDataDate cannot move the data date later than the first did.
    open(use(1, "2024-03-01"));
    // The dataset's one event, on 1 March, lies after this working date, so taking the event's
    // date would move the data date forward; it must stay at 1 February.
    g().g_dtmToday = vb::fromQDate(QDate(2024, 2, 1));
    SetDataDate();
    EXPECT_EQ(vb::toQDate(g().g_dtmToday), QDate(2024, 2, 1));
    EXPECT_EQ(g().g_dtmLastRecordingDate.serial, 0); // no recordings
}

TEST_F(DatasetFiguresTest, OverviewFields)
{
    // Lower-case identifier, no fields asked: the identifier alone, in capitals.
    QString path = datasetFile(QStringLiteral("a.CDF"), QStringLiteral("UPDATE CONTROL SET CFYQUID = 'abc123'"));
    EXPECT_EQ(GetDataSetOverview(path, {}), QStringLiteral("ABC123"));
    EXPECT_FALSE(openDataset().isSet());
    // A Null CFDataVerNo leaves the version of CFVerNo, the program's: nothing to convert.
    const QString nullVersion = datasetFile(QStringLiteral("n.CDF"),
                                            QStringLiteral("UPDATE CONTROL SET CFYQUID = 'N1', CFDataVerNo = NULL"));
    EXPECT_EQ(GetDataSetOverview(nullVersion, {}), QStringLiteral("N1"));

    // The program's open dataset stays open, whichever file the overview reads.
    const QString other = datasetFile(QStringLiteral("open.CDF"), QStringLiteral("UPDATE CONTROL SET CFYQUID = 'OPEN1'"));
    g().DBDll = dao::Database::open(other);
    // Kept so the check after the call can tell the same open object from a second one on the same
    // file.
    const auto before = g().DBDll;
    EXPECT_EQ(GetDataSetOverview(path, {}), QStringLiteral("ABC123"));
    EXPECT_EQ(g().DBDll, before);
    ASSERT_TRUE(g().DBDll->isOpen());
    EXPECT_EQ(g().DBDll->scalar(QStringLiteral("SELECT CFYQUID FROM CONTROL")).toString(), QStringLiteral("OPEN1"));
    CloseProgramDataSet();

    // Every field; no notes table: "0" and an empty last-note date.
    path = datasetFile(QStringLiteral("b.CDF"), QStringLiteral("UPDATE CONTROL SET CFYQUID = 'X1', CFBusinessName = 'Hill', "
                                                               "CFYQDataSource = '3', CFDemoDataNoIs012IsYes = 2; DROP TABLE YQnotes"));
    // The fifth field asked for is the last event date, which falls back on the working date in a
    // dataset without events.
    g().g_dtmToday = vb::fromQDate(QDate(2024, 5, 20));
    const QStringList fields = GetDataSetOverview(path, {true, true, true, true, true, true}).split(QLatin1Char('|'));
    // split() keeps empty parts, so the missing last-note date still holds its place between the
    // note count and the data date.
    EXPECT_EQ(fields, (QStringList{QStringLiteral("X1"), QStringLiteral("Hill"), QStringLiteral("3"), QStringLiteral("0"),
                                   QString(), QStringLiteral("20/05/2024"), QStringLiteral("2")}));

    // Notes counted, the latest first.
    path = datasetFile(QStringLiteral("c.CDF"), QStringLiteral("UPDATE CONTROL SET CFYQUID = 'X2'; INSERT INTO YQnotes VALUES "
                                                               "('2023-01-05'), ('2024-02-03')"));
    // The later note is inserted second, so the date shown is not simply the first row's.
    EXPECT_EQ(GetDataSetOverview(path, {false, false, true, true, false, false}), QStringLiteral("X2|2|03/02/24"));
}

TEST_F(DatasetFiguresTest, OverviewGivesADatasetItsIdentifier)
{
    const QString path = datasetFile(QStringLiteral("a.CDF"));
    // The template's copy has no identifier, so the overview has to make one and, by default,
    // store it.
    const QString uid = GetDataSetOverview(path, {});
    ASSERT_FALSE(uid.isEmpty());
    EXPECT_EQ(uid, uid.toUpper());
    auto db = dao::Database::open(path);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CFYQUID FROM CONTROL")).toString(), uid);
    db->close();

    // A caller that stores the identifier itself is handed one, and the file is left as it was.
    const QString unstored = datasetFile(QStringLiteral("b.CDF"));
    DataSetOverviewFields fields;
    fields.storeNewIdentifier = false;
    const QString handed = GetDataSetOverview(unstored, fields);
    EXPECT_FALSE(handed.isEmpty());
    EXPECT_NE(handed, uid);
    db = dao::Database::open(unstored);
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT CFYQUID FROM CONTROL")).toString().isEmpty());
}

TEST_F(DatasetFiguresTest, OverviewGivesUpOnNewerAndUnconvertibleDatasets)
{
    // An older dataset without a home farm: its conversion is refused every time it is tried.
    const struct {
        const char *name;
        const char *version;
        // Begins with a semicolon because it is appended to the UPDATE.
        const char *more;
    } cases[] = {{"newer than the program", "12.0.0", ""},
                 {"conversion refused", "11.0.0", "; DELETE FROM Customers WHERE NARecType = '^'"}};
    for (const auto &c : cases) {
        const QString path = datasetFile(QStringLiteral("v.CDF"),
                                         QStringLiteral("UPDATE CONTROL SET CFYQUID = 'OLD', CFDataVerNo = '%1', CFVerNo = '%1'")
                                                 .arg(QString::fromLatin1(c.version)) +
                                             QString::fromLatin1(c.more));
        messages->clear();
        // The stored identifier OLD is not returned either: the answer is empty when the dataset
        // cannot be brought to the program's version.
        EXPECT_TRUE(GetDataSetOverview(path, {}).isEmpty()) << c.name;
        EXPECT_FALSE(openDataset().isSet()) << c.name;
    }
}

} // namespace
