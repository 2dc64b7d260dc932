/*
 * Runs the report classes and saved queries against a generated dairy herd and checks that the
 * results are plausible. For each test the fixture writes a dataset into a scratch directory,
 * opens it as the shared program database and stores an animal selection query that the reports
 * then look up by name. One helper boils the herd summary, contribution table and case sums down
 * to a few rates, which a test holds against fixed ranges. The other tests look at recording
 * dates, the case table, the animal and movement queries and the last date in the data.
 */
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyanimals/HerdSummary.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace simulated_herd_tests {

using namespace veyanimals;

namespace {

QString templatePath()
{
    // The template is looked for beside the running executable, so the tests can be started from
    // any working directory. The /proc link exists on Linux only.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
}

// A 100-cow, 5-year simulated herd, opened as a dataset, with the reports' figures worked out.
class SimulatedHerd : public ::testing::Test {
protected:
    // A new fixture is built for each test, so no test sees tables or changes left by another. The
    // seed is fixed so that the ranges are checked against one chosen herd.
    void SetUp() override { openHerd(7); }

    void openHerd(std::uint32_t seed)
    {
        const QString path = m_dir.path(QStringLiteral("Herd%1.QDF").arg(seed));
        HerdSimulationSettings settings;
        settings.cows = 100;
        settings.years = 5;
        settings.seed = seed;
        // Must stay the same day as m_end, which the reports are given, and as the limit in
        // HistoryEndsOnTheGivenDate.
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        writeSimulatedDataset(templatePath(), path, settings);
        m_programs->g->DBDll = dao::Database::open(path);
        // The tests spell out query and table names ending in PC1, so this value and those names
        // have to change together.
        m_programs->g->g_strPCID = QStringLiteral("PC1");

        clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B1");
        select.Returns.LactNo = true;
        // Needs DBDll to be set already, because the query is stored in the dataset just opened.
        m_programs->g->DBDll->createQueryDef(QStringLiteral("TEMP_ANI_PC1"), select.SQL());
    }

    // The rates are fractions of 1, except cmir, which is per 100 cow-years. bulk is a cell count,
    // and cowCases and quarterCases are plain totals.
    struct Figures {
        double over200 = 0, lactationNew = 0, cowsDryNew = 0, heifersFirstTestHigh = 0, bulk = 0, cmir = 0;
        double cowCases = 0, quarterCases = 0, firstCaseCure = 0;
    };
    Figures figures() const;

    // Declared before m_programs so that it is destroyed after it: the program objects holding the
    // open database go first, then the directory with its file.
    testsupport::ScratchDir m_dir;
    vey::ScopedProgramObjects m_programs;
    vb::Date m_end = vb::fromQDate(QDate(2024, 3, 31));
};

// The herd's udder-health figures over its last four years, as the export's rates read them.
SimulatedHerd::Figures SimulatedHerd::figures() const
{
    clsLWRSReports reports;
    const int recordingSlots = 48; // four years of monthly recordings
    const auto summary = reports.GetHerdSummary(QStringLiteral("B1"), QStringLiteral("TEMP_ANI_PC1"), recordingSlots);
    double inMilk = 0, high = 0, atRisk = 0, newInf = 0, cowsLowBeforeDry = 0, cowsDryNew = 0, heifersFresh = 0,
           heifersHigh = 0, bulkSum = 0;
    int bulkSlots = 0;
    std::vector<double> yield(recordingSlots, 0), weighted(recordingSlots, 0);
    for (std::size_t a = 0; a < summary->animalCount(); ++a) {
        const std::vector<SlotValues> values = summary->animalValues(a, 0);
        if (yield.size() < values.size()) { // the summary may hold more slots than were asked for
            yield.resize(values.size(), 0);
            weighted.resize(values.size(), 0);
        }
        for (std::size_t s = 0; s < values.size(); ++s) {
            const SlotValues &v = values[s];
            // Slots outside a lactation are left out of both the numerators and the denominators
            // below.
            if (v.lactationNo < 1)
                continue;
            inMilk += v.inMilkAtRec;
            high += v.sccOver200;
            const bool limi = v.currentLimi == QLatin1String("COLIMI");
            // A new infection counts as at risk too, so newInf can't exceed atRisk and the rate
            // stays within 0 to 1.
            atRisk += (v.currentInf == QLatin1String("COUNINF") || v.currentInf == QLatin1String("CORECV") || limi) ? 1 : 0;
            newInf += limi ? 1 : 0;
            const bool dpNew = v.currentDp == QLatin1String("CODPNEW");
            // Only slots with a thirtyDay code enter the dry-period figures. Every such slot of a
            // first lactation counts as a fresh heifer, while later lactations count only when the
            // code is CODPNEW or CODPUNINF.
            if (!v.thirtyDay.isEmpty() && v.lactationNo == 1) {
                ++heifersFresh;
                heifersHigh += dpNew ? 1 : 0;
            } else if (!v.thirtyDay.isEmpty()) {
                cowsLowBeforeDry += (dpNew || v.currentDp == QLatin1String("CODPUNINF")) ? 1 : 0;
                cowsDryNew += dpNew ? 1 : 0;
            }
            // A recording without a count adds neither yield nor weight, otherwise its milk would
            // pull the slot's mean down.
            if (v.cellCount != kNoCount) {
                yield[s] += v.yieldThousandths;
                // Weighting by yield imitates mixed milk: yields of 20000 and 30000 with counts
                // 100 and 200 give 8000000 / 50000 = 160, not the plain mean of 150.
                weighted[s] += v.yieldThousandths * v.cellCount;
            }
        }
    }
    for (std::size_t s = 0; s < yield.size(); ++s) {
        // Slots without counted milk are skipped, which avoids dividing by zero and keeps them out
        // of the average over slots.
        if (yield[s] > 0) {
            bulkSum += weighted[s] / yield[s];
            ++bulkSlots;
        }
    }
    Figures f;
    // If nothing was counted, 0 / 0 gives NaN, and as no comparison with NaN holds, the range
    // checks fail instead of passing on an empty herd.
    f.over200 = high / inMilk;
    f.lactationNew = newInf / atRisk;
    f.cowsDryNew = cowsDryNew / cowsLowBeforeDry;
    f.heifersFirstTestHigh = heifersHigh / heifersFresh;
    f.bulk = bulkSum / bulkSlots;

    CAniReports aniReports;
    ContributionTable contribution;
    QString type = QStringLiteral("B1"), query = QStringLiteral("TEMP_ANI_PC1"), range = QStringLiteral(">=1");
    vb::Date end = m_end;
    std::int16_t periods = 16; // four years
    aniReports.GetMastitisContribution1(contribution, type, end, query, range, true, periods);
    double cowDays = 0;
    // Rows are numbered from 1, so the last one is rowCount() itself.
    for (int k = 1; k <= contribution.rowCount(); ++k) {
        cowDays += contribution.value(k, 1);
        f.cowCases += contribution.value(k, 8);
        f.quarterCases += contribution.value(k, 9);
    }
    // Cow days over 365 are cow-years: 36500 cow days make 100, so 30 cases give a rate of 30.
    f.cmir = 100 * f.cowCases / (cowDays / 365);

    double firstCases = 0, firstCures = 0;
    for (const RecordingCaseSums &sums : reports.GetRecordingCaseSums(end, type, query, range, recordingSlots)) {
        // Repeats come off both cases and cures, so the rate covers first cases only: 10 cases
        // with 4 repeats and 5 cures with 2 repeats give 3 / 6 = 0.5.
        firstCases += static_cast<double>(sums.cowCases - sums.repeatCases);
        firstCures += static_cast<double>(sums.cures - sums.repeatCures);
    }
    f.firstCaseCure = firstCures / firstCases;
    return f;
}

} // namespace

TEST_F(SimulatedHerd, RecordingDatesComeNewestFirst)
{
    CAniHandling handling;
    dao::Recordset dates, unused;
    QString type = QStringLiteral("B1"), t1, t2;
    bool f = false;
    std::int32_t n = 0;
    handling.GetRecordingDatesRS1(type, dates, unused, f, f, n, t1, t2, f, f, f);
    ASSERT_GT(dates.recordCount(), 50); // about monthly over five years
    // Starts above any possible day so that the first date passes. The comparison is strict, so a
    // date listed twice fails as well.
    int previous = INT_MAX;
    for (dates.moveFirst(); !dates.eof(); dates.moveNext()) {
        const int day = dates.value(QStringLiteral("Code")).toLong();
        EXPECT_LT(day, previous);
        previous = day;
    }
}

// The sanity bands of the shared udder-health notes (UK sentinel herds 2012 to 2021; bulk count
// 100 to 250; heifers' first test below 15 %), as they stand: a generated herd is a plausible herd.
TEST_F(SimulatedHerd, FiguresFallInsideTheSanityBands)
{
    const Figures f = figures();
    EXPECT_GE(f.over200, 0.14) << "share above 200";
    EXPECT_LE(f.over200, 0.20) << "share above 200";
    EXPECT_GE(f.lactationNew, 0.060) << "lactation new infections per recording";
    EXPECT_LE(f.lactationNew, 0.088) << "lactation new infections per recording";
    EXPECT_GE(f.cowsDryNew, 0.141) << "cows' dry-period new infections";
    EXPECT_LE(f.cowsDryNew, 0.168) << "cows' dry-period new infections";
    EXPECT_LT(f.heifersFirstTestHigh, 0.15) << "heifers high at their first test";
    EXPECT_GE(f.bulk, 100) << "bulk count estimate";
    EXPECT_LE(f.bulk, 250) << "bulk count estimate";
    EXPECT_GE(f.cmir, 21) << "cow cases per 100 cows a year";
    EXPECT_LE(f.cmir, 40) << "cow cases per 100 cows a year";
    // Equality is allowed, as it is reached when each cow case involves a single quarter.
    EXPECT_GE(f.quarterCases, f.cowCases);
    // A realistic ceiling near 60 %; 30 to 50 % are common (AHDB, as a practice newsletter quotes it).
    EXPECT_GE(f.firstCaseCure, 0.30) << "first-case cure";
    EXPECT_LE(f.firstCaseCure, 0.60) << "first-case cure";
}

TEST_F(SimulatedHerd, CaseTableFeedsTheCureRateQuery)
{
    clsLWRSReports reports;
    QString type = QStringLiteral("B1"), query = QStringLiteral("TEMP_ANI_PC1"), range = QStringLiteral(">=1");
    bool flag = true;
    // Has to run before the query below, which reads the TEMP_LWRS_HPMA_PC1 table.
    reports.GetLWRSIndices1(QStringLiteral("HPMA"), m_end, type, query, range, 40, flag);
    auto &db = *m_programs->g->DBDll;
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT First(TT.DateLong) AS RecDate, Sum(TT.CMCowCase) - (Sum(TT.CMCowCaseR)) AS CowCasesFirst, "
                       "Sum(TT.CMCure) AS CMCure, Sum(TT.CMRCure) AS CMRCure FROM TEMP_LWRS_HPMA_PC1 AS TT "
                       "WHERE TT.Month > 0 AND TT.LactationNo >= 1 GROUP BY TT.DateLong"),
        dao::RecordsetType::Snapshot);
    double first = 0, cures = 0;
    for (; !rs.eof(); rs.moveNext()) {
        first += rs.value(QStringLiteral("CowCasesFirst")).toDouble();
        // The query already nets repeats out of the cases but returns the two cure sums apart, so
        // the repeat cures are taken off here.
        cures += rs.value(QStringLiteral("CMCure")).toDouble() - rs.value(QStringLiteral("CMRCure")).toDouble();
    }
    // Stops the test when there are too few first cases for the cure check to mean anything.
    ASSERT_GT(first, 10);
    EXPECT_GT(cures, 0) << "first-case cures";
}

TEST_F(SimulatedHerd, SelectionAndMovementQueriesRun)
{
    auto &db = *m_programs->g->DBDll;
    clsAniSelectSQL onFarm;
    onFarm.Selection.LSIDType = QStringLiteral("B1");
    onFarm.Selection.Status = 16;
    onFarm.Selection.DateStatusAt = m_end;
    onFarm.Selection.DairyOnly = true;
    onFarm.Returns = {true, true, true, true, true, true};
    const long cows = db.openRecordset(onFarm.SQL(), dao::RecordsetType::Snapshot).recordCount();
    // The herd was generated for 100 cows; the number on the end date may drift, and 86 to 114 is
    // accepted.
    EXPECT_GT(cows, 85);
    EXPECT_LT(cows, 115);

    CZarvoVetAnimalLoad load;
    dao::Recordset moves = db.openRecordset(load.LoadAnimalsMovementsSQL(0, QStringLiteral("B1")), dao::RecordsetType::Snapshot);
    EXPECT_GT(moves.recordCount(), 200);
    // A herd identifier containing a quote must make the call throw, not end up in the SQL text.
    EXPECT_THROW(load.LoadAnimalsMovementsSQL(0, QStringLiteral("B' OR 1=1 --")), vb::VbError);
}

TEST_F(SimulatedHerd, HistoryEndsOnTheGivenDate)
{
    dao::Database &db = *m_programs->g->DBDll;
    // Dates are stored as ISO text, so text order is date order.
    for (const char *sql : {"SELECT Max(UseDate) FROM Usage", "SELECT Max(MoveDate) FROM Movements",
                            "SELECT Max(MADate) FROM MilkAn"}) {
        // Only the upper limit is checked, so a table whose last entry is earlier than the end
        // date passes too.
        const QDate last = vb::toQDate(db.scalar(QString::fromLatin1(sql)).toDate());
        EXPECT_LE(last, QDate(2024, 3, 31)) << sql;
    }
}

} // namespace simulated_herd_tests
