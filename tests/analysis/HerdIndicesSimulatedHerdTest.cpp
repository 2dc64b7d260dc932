/*
 * Runs CalculateHerdIndices from end to end on a generated dataset instead of hand-set cells. The
 * fixture writes the dataset, opens it as the program's database and saves the animal query, which
 * the calculation then finds by name. The figures are not known in advance, so the tests check
 * relations between them, such as parts adding up to a whole, and wide plausible ranges. One test
 * asks for six periods, the other for a single one.
 */
#include "analysis/HerdIndicesLibrary.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace analysis;

namespace {

QString templatePath()
{
    // The template is looked up beside the running executable, so the tests do not depend on the
    // working directory. The /proc link ties this to Linux.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
}

// A simulated herd opened as the program's dataset, with the export's animal query saved.
class SimulatedHerdIndices : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_dir.path(QStringLiteral("Herd.QDF"));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 120;
        settings.years = 4;
        // A fixed seed, so that repeated runs start from the same simulation settings.
        settings.seed = 11;
        settings.endDate = m_end;
        veyanimals::writeSimulatedDataset(templatePath(), path, settings);
        m_programs->g->DBDll = dao::Database::open(path);
        m_programs->g->g_strPCID = QStringLiteral("PC1");
        veyanimals::clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B1");
        m_programs->g->DBDll->createQueryDef(m_query, select.SQL());
    }

    // Runs six periods with no herd tables. The start date, ratios and results are fresh locals,
    // so calls with different ranges share nothing but the dataset; startSlot is passed back to
    // the caller.
    VariantTable quarters(const QString &range, std::int32_t &startSlot)
    {
        vb::Date start;
        double lact = 0, dry = 0;
        VariantTable results;
        CalculateHerdIndices(QStringLiteral("B1"), m_end, start, m_query, nullptr, nullptr, nullptr, nullptr, lact, dry,
                             vb::Currency{}, nullptr, 6, results, startSlot, range);
        return results;
    }

    // Members are destroyed in reverse order, so the program objects go before the directory that
    // holds their data file.
    testsupport::ScratchDir m_dir;
    vey::ScopedProgramObjects m_programs;
    vb::Date m_end = vb::fromQDate(QDate(2024, 3, 31));
    QString m_query = QStringLiteral("TEMP_CSV_EXPORT_ANI_QPC1");
};

TEST_F(SimulatedHerdIndices, CowsAndHeifersMakeUpTheMilkingHerd)
{
    std::int32_t slotAll = 0, slotCows = 0, slotHeifers = 0;
    const VariantTable all = quarters(QStringLiteral(">=1"), slotAll);
    const VariantTable cows = quarters(QStringLiteral("> 1"), slotCows);
    const VariantTable heifers = quarters(QStringLiteral("= 1"), slotHeifers);
    // Stops the test here if the rows are not there, since the loop below indexes all six.
    ASSERT_EQ(all.rows(), 6);
    EXPECT_GT(slotAll, 2);
    EXPECT_EQ(slotAll, slotCows);
    // The ranges "> 1" and "= 1" split the whole numbers of ">=1" without overlap, so the columns
    // listed below must add up in every quarter.
    for (int k = 1; k <= 6; ++k) {
        EXPECT_GT(all(k, 19).toLong(), 0) << "quarter " << k;
        EXPECT_EQ(all(k, 15).toLong(), all(k, 19).toLong()) << "quarter " << k;
        EXPECT_EQ(all(k, 17).toLong(), -1);
        for (const int m : {1, 2, 7, 8, 10, 20})
            EXPECT_EQ(all(k, m).toLong(), cows(k, m).toLong() + heifers(k, m).toLong()) << k << "," << m;
        // The herd's bulk-milk cell count estimate, in '000 cells/ml.
        const double average = all(k, 16).toDouble() / all(k, 15).toDouble();
        EXPECT_GT(average, 30);
        EXPECT_LT(average, 800);
        EXPECT_LE(all(k, 10).toLong(), all(k, 9).toLong());
    }
}

TEST_F(SimulatedHerdIndices, SinglePeriodFillsTheHerdTables)
{
    // The start date is an input when the number of periods is 0; this one gives a span of one
    // year.
    vb::Date start = vb::fromQDate(QDate(2023, 3, 31));
    double lact = 0, dry = 0;
    VariantTable results, herdIndices, costs, rates, months;
    std::int32_t startSlot = 0;
    CalculateHerdIndices(QStringLiteral("B1"), m_end, start, m_query, &herdIndices, &costs, &rates, &months, lact, dry,
                         vb::Currency::fromDouble(0.3), nullptr, 0, results, startSlot, QStringLiteral(">=1"));
    // A single-period run leaves the period results undimensioned and fills the four tables
    // instead.
    EXPECT_FALSE(results.isDimensioned());
    EXPECT_GT(startSlot, 6);
    EXPECT_FALSE(months(18, 1).toString().isEmpty());
    EXPECT_GT(months(18, 3).toLong(), 0);
    EXPECT_GT(rates(3, 6).toDouble(), 0); // high counts over the year
    EXPECT_GT(costs(1, 2).toLong(), 0);   // cows in milk at the newest recording
    EXPECT_GE(lact, 0);
}

} // namespace
