// The herd history is read once and kept between calls; these tests make sure a kept history never
// hides a change to the dataset.

#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/TypedRowReader.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdHistory.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace herd_history_kept_tests {

using namespace veyanimals;

namespace {

// Looks for the template beside the running executable, whose path the Linux link /proc/self/exe
// gives, so the working directory does not matter.
QString templatePath()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
}

// Each test gets a small simulated herd in a file of its own. A file is needed, rather than a
// database in memory, because one test opens the dataset a second time by its path.
class KeptHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.path(QStringLiteral("Herd.QDF"));
        HerdSimulationSettings settings;
        settings.cows = 20;
        settings.years = 2;
        settings.seed = 3;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        writeSimulatedDataset(templatePath(), m_path, settings);
        m_db = dao::Database::open(m_path);
        m_programs->g->DBDll = m_db;
        m_programs->g->g_strPCID = QStringLiteral("PC1");
        // Loading here means that a history has already been read before the test makes its
        // change, so an outdated one would show. The check for animals comes before front(), which
        // is undefined on an empty vector.
        const HerdHistory herd = load();
        ASSERT_FALSE(herd.animals.empty());
        m_id = herd.animals.front().id;
    }

    HerdHistory load() { return loadHerdHistory(*m_db, QStringLiteral("B1"), QString()); }

    // Recordings of the test animal, or -1 when it is not in the history.
    int recordingsNow()
    {
        // The temporary history lives until the loop ends, because the loop binds to a member of
        // it.
        for (const AnimalHistory &animal : load().animals)
            if (animal.id == m_id)
                return static_cast<int>(animal.recordings.size());
        return -1;
    }

    // Takes the database as an argument so that a test can write through a second connection. The
    // date lies well after the end date given to the simulation.
    void addRecording(dao::Database &db)
    {
        db.execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MASCC) VALUES (?, '2030-01-01', 20, 100)"),
                   {m_id});
    }

    // Declared first and so destroyed last: the directory outlives m_programs and m_db, which
    // refer to the database inside it.
    testsupport::ScratchDir m_dir;
    vey::ScopedProgramObjects m_programs;
    QString m_path;
    std::shared_ptr<dao::Database> m_db;
    std::int32_t m_id = 0;
};

} // namespace

TEST_F(KeptHistory, SeesRowsAddedChangedAndRemoved)
{
    const int before = recordingsNow();
    addRecording(*m_db);
    EXPECT_EQ(recordingsNow(), before + 1);
    // This changes a value but not the number of rows, so comparing row counts would not reveal
    // it.
    m_db->execute(QStringLiteral("UPDATE MilkAn SET MASCC = 450 WHERE MALSID = ? AND MADate = '2030-01-01'"), {m_id});
    bool found = false;
    for (const AnimalHistory &animal : load().animals)
        for (const MilkRecording &rec : animal.recordings)
            found = found || (animal.id == m_id && rec.cellCount == 450);
    EXPECT_TRUE(found);
    m_db->execute(QStringLiteral("DELETE FROM MilkAn WHERE MALSID = ?"), {m_id});
    // The animal itself is still in the history, hence 0 and not the -1 of a missing animal.
    EXPECT_EQ(recordingsNow(), 0);
}

TEST_F(KeptHistory, SeesChangesCommittedByAnotherConnection)
{
    const int before = recordingsNow();
    // The row is written through a separate handle, so m_db has not executed any statement that
    // would tell it of the change.
    addRecording(*dao::Database::open(m_path));
    EXPECT_EQ(recordingsNow(), before + 1);
}

TEST_F(KeptHistory, ForgetsWhatARollbackUndid)
{
    const int before = recordingsNow();
    m_db->beginTrans();
    addRecording(*m_db);
    // Loading inside the transaction matters: it reads a history that includes the new row, and
    // that history must not be used once the rollback has removed it.
    EXPECT_EQ(recordingsNow(), before + 1);
    m_db->rollback();
    EXPECT_EQ(recordingsNow(), before);
}

TEST_F(KeptHistory, SeesATableThatTakesTheNameOfAnother)
{
    ASSERT_GT(recordingsNow(), 0);
    // In SQLite an unqualified name finds a temporary table before one in main. WHERE 0 copies the
    // columns without rows, so the history must turn empty although no row of main.MilkAn has
    // changed.
    m_db->execute(QStringLiteral("CREATE TEMP TABLE MilkAn AS SELECT * FROM main.MilkAn WHERE 0"));
    EXPECT_EQ(recordingsNow(), 0);
}

// The per-recording report writes its own table between loads; later changes still show.
TEST_F(KeptHistory, SeesChangesAfterTheReportsOwnTable)
{
    const int before = recordingsNow();
    clsLWRSReports reports;
    vb::Date end = vb::fromQDate(QDate(2024, 3, 31));
    QString type = QStringLiteral("B1"), query, range = QStringLiteral(">=1");
    bool flag = true;
    reports.GetLWRSIndices1(QStringLiteral("HPMA"), end, type, query, range, 12, flag);
    // Makes sure the report really wrote its table; the name joins the "HPMA" passed above with
    // the g_strPCID from SetUp.
    EXPECT_GT(m_db->scalar(QStringLiteral("SELECT Count(*) FROM TEMP_LWRS_HPMA_PC1")).toLong(), 0);
    EXPECT_EQ(recordingsNow(), before);
    addRecording(*m_db);
    EXPECT_EQ(recordingsNow(), before + 1);
}

// A Load stores an animal's recordings one after another; a dataset that holds them in another
// order (by date, across the herd) gives the same history.
TEST_F(KeptHistory, ReadsRecordingsStoredInAnyOrder)
{
    // Flattens the history in the order it is loaded, so comparing two results checks the order of
    // animals and recordings as well as their values.
    const auto recordings = [this] {
        std::vector<std::tuple<std::int32_t, int, int, double>> all;
        for (const AnimalHistory &animal : load().animals)
            for (const MilkRecording &rec : animal.recordings)
                all.emplace_back(animal.id, rec.date, rec.cellCount, rec.yieldKg);
        return all;
    };
    const auto before = recordings();
    // With only a few rows the reordering below might change nothing.
    ASSERT_GT(before.size(), 100u);
    const QString columns = QStringLiteral("MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MALactose, "
                                           "MASCC, MASampleID, MABScan");
    m_db->execute(QStringLiteral("CREATE TEMP TABLE Shuffled AS SELECT * FROM MilkAn"));
    m_db->execute(QStringLiteral("DELETE FROM MilkAn"));
    // arg() fills both places marked %1, so the columns read and the columns written are in the
    // same order.
    m_db->execute(QStringLiteral("INSERT INTO MilkAn (%1) SELECT %1 FROM Shuffled ORDER BY MADate, MALSID DESC").arg(columns));
    EXPECT_EQ(recordings(), before);
}

// The recording dates taken from the history are those the dataset lists, newest first, also when
// one lies centuries from the rest.
TEST_F(KeptHistory, RecordingDatesAreTheDatasetsOwn)
{
    // Asks the dataset directly, giving the expected answer without the history.
    const auto listed = [this] {
        std::vector<int> dates;
        dao::TypedRowReader rows(*m_db, QStringLiteral("SELECT DISTINCT MilkAn.MADate FROM MilkAn INNER JOIN Livestock "
                                                       "ON MilkAn.MALSID = Livestock.LSIDNo WHERE Livestock.LSIDType = 'B1' "
                                                       "ORDER BY MilkAn.MADate DESC"));
        while (rows.next())
            dates.push_back(rows.day(0));
        return dates;
    };
    // The rows add up: the first round inserts nothing, the second adds 2299, and the third has
    // both 2299 and 1901 in the table.
    for (const char *far : {"", "2299-01-01", "1901-06-01"}) {
        if (*far)
            m_db->execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MASCC) VALUES (?, ?, 20, 100)"),
                          {m_id, QString::fromLatin1(far)});
        // The result is dropped on purpose; the call makes the history current, so that the dates
        // can be taken from it.
        load();
        EXPECT_EQ(loadRecordingDates(*m_db, QStringLiteral("B1")), listed()) << far;
    }
}

} // namespace herd_history_kept_tests
