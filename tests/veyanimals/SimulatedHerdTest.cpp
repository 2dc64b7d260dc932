#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace veyanimals;

namespace {

QString templatePath()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
}

int cell(const AnimalDictionary &animals, const AnimalFieldIndex &fields, std::int32_t key,
         const char *name, int slot)
{
    const int w = hdsumFieldWidth(QLatin1String(name));
    return animals.item(key)[fields.value(QLatin1String(name))].mid(w * slot, w).trimmed().toInt();
}

QString code(const AnimalDictionary &animals, const AnimalFieldIndex &fields, std::int32_t key,
             const char *name, int slot)
{
    const int w = hdsumFieldWidth(QLatin1String(name));
    return animals.item(key)[fields.value(QLatin1String(name))].mid(w * slot, w).trimmed();
}

// A 100-cow, 5-year simulated herd, opened as a dataset, with the reports' figures worked out.
class SimulatedHerd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_dir.path(QStringLiteral("Herd.QDF"));
        HerdSimulationSettings settings;
        settings.cows = 100;
        settings.years = 5;
        settings.seed = 7;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        writeSimulatedDataset(templatePath(), path, settings);
        m_programs->g->DBDll = dao::Database::open(path);
        m_programs->g->g_strPCID = QStringLiteral("PC1");

        clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B1");
        select.Returns.LactNo = true;
        m_programs->g->DBDll->createQueryDef(QStringLiteral("TEMP_ANI_PC1"), select.SQL());
    }

    testsupport::ScratchDir m_dir;
    vey::ScopedProgramObjects m_programs;
    vb::Date m_end = vb::fromQDate(QDate(2024, 3, 31));
};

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
    int previous = INT_MAX;
    for (dates.moveFirst(); !dates.eof(); dates.moveNext()) {
        const int day = dates.value(QStringLiteral("Code")).toLong();
        EXPECT_LT(day, previous);
        previous = day;
    }
}

TEST_F(SimulatedHerd, FiguresFallInsideThePublishedRanges)
{
    clsLWRSReports reports;
    AnimalDictionary animals;
    AnimalFieldIndex fields;
    QString type = QStringLiteral("B1"), query = QStringLiteral("TEMP_ANI_PC1"), range = QStringLiteral(">=1");
    std::int32_t recSlots = 24, prevRecs = 0;
    reports.GetLWRSIndices1(QStringLiteral("HDSUM"), m_end, type, query, range, 25, recSlots, prevRecs, animals, fields);
    ASSERT_GT(animals.count(), 100);
    ASSERT_EQ(fields.size(), 39);

    double inMilk = 0, high = 0, atRisk = 0, newInf = 0, dryLow = 0, dryNew = 0, bulkSum = 0;
    int bulkSlots = 0;
    for (int s = 1; s <= 24; ++s) {
        double yield = 0, weighted = 0;
        for (std::int32_t key : animals.keys()) {
            if (cell(animals, fields, key, "LactationNo", s) < 1)
                continue;
            inMilk += cell(animals, fields, key, "CowInMilkAtRec", s);
            high += cell(animals, fields, key, "SCCOver200", s);
            const QString inf = code(animals, fields, key, "CurrentINF", s);
            const bool limi = code(animals, fields, key, "CurrentLIMI", s) == QLatin1String("COLIMI");
            atRisk += (inf == QLatin1String("COUNINF") || inf == QLatin1String("CORECV") || limi) ? 1 : 0;
            newInf += limi ? 1 : 0;
            if (!code(animals, fields, key, "ThirtyDay", s).isEmpty()) {
                const QString dp = code(animals, fields, key, "CurrentDP", s);
                dryLow += (dp == QLatin1String("CODPNEW") || dp == QLatin1String("CODPUNINF")) ? 1 : 0;
                dryNew += dp == QLatin1String("CODPNEW") ? 1 : 0;
            }
            const int count = cell(animals, fields, key, "CurrentCellCount", s);
            const double y = cell(animals, fields, key, "CurrentYield", s) / 1000.0;
            if (count != 99999) {
                yield += y;
                weighted += y * count;
            }
        }
        if (yield > 0) {
            bulkSum += weighted / yield;
            ++bulkSlots;
        }
    }
    ASSERT_GT(inMilk, 0);
    EXPECT_GT(high / inMilk, 0.10) << "share above 200";
    EXPECT_LT(high / inMilk, 0.25);
    EXPECT_GT(newInf / atRisk, 0.04) << "lactation new infections per recording";
    EXPECT_LT(newInf / atRisk, 0.11);
    EXPECT_GT(dryNew / dryLow, 0.07) << "dry-period new infections";
    EXPECT_LT(dryNew / dryLow, 0.25);
    EXPECT_GT(bulkSum / bulkSlots, 100);
    EXPECT_LT(bulkSum / bulkSlots, 250);

    CAniReports aniReports;
    ContributionTable contribution;
    std::int16_t periods = 6;
    aniReports.GetMastitisContribution1(contribution, type, m_end, query, range, true, periods);
    ASSERT_EQ(contribution.rowCount(), 6);
    double cowDays = 0, cowCases = 0, quarterCases = 0;
    for (int k = 1; k <= 6; ++k) {
        cowDays += contribution.value(k, 1);
        cowCases += contribution.value(k, 8);
        quarterCases += contribution.value(k, 9);
    }
    const double cmir = 100 * cowCases / (cowDays / 365);
    EXPECT_GT(cmir, 15) << "cow cases per 100 cows a year";
    EXPECT_LT(cmir, 45);
    EXPECT_GE(quarterCases, cowCases);
}

TEST_F(SimulatedHerd, CaseTableFeedsTheCureRateQuery)
{
    clsLWRSReports reports;
    QString type = QStringLiteral("B1"), query = QStringLiteral("TEMP_ANI_PC1"), range = QStringLiteral(">=1");
    bool flag = true;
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
        cures += rs.value(QStringLiteral("CMCure")).toDouble() - rs.value(QStringLiteral("CMRCure")).toDouble();
    }
    ASSERT_GT(first, 10);
    EXPECT_GT(cures / first, 0.2) << "first-case cure";
    EXPECT_LT(cures / first, 0.75);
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
    EXPECT_GT(cows, 85);
    EXPECT_LT(cows, 115);

    CZarvoVetAnimalLoad load;
    dao::Recordset moves = db.openRecordset(load.LoadAnimalsMovementsSQL(0, QStringLiteral("B1")), dao::RecordsetType::Snapshot);
    EXPECT_GT(moves.recordCount(), 200);
    EXPECT_THROW(load.LoadAnimalsMovementsSQL(0, QStringLiteral("B' OR 1=1 --")), vb::VbError);
}

TEST_F(SimulatedHerd, HistoryEndsOnTheGivenDate)
{
    dao::Database &db = *m_programs->g->DBDll;
    // Dates are stored as ISO text, so text order is date order.
    for (const char *sql : {"SELECT Max(UseDate) FROM Usage", "SELECT Max(MoveDate) FROM Movements",
                            "SELECT Max(MADate) FROM MilkAn"}) {
        const QDate last = vb::toQDate(db.scalar(QString::fromLatin1(sql)).toDate());
        EXPECT_LE(last, QDate(2024, 3, 31)) << sql;
    }
}
