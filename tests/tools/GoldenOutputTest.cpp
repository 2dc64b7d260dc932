// The Output of generated herds, Load and Output through the headless driver, compared byte for
// byte with the files kept in tests/data/output; and one herd's again after its movement chains
// are rebuilt. Set JVR_WRITE_GOLDEN=1 to write a missing file
// from the current program instead (then check it in by hand).
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/MovementChain.h"
#include "herdsim/HerdSimulator.h"
#include "support/GeneratedHerdFiles.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

struct GoldenHerd {
    int cows;
    int years;
    std::uint32_t seed;
    QDate end;        // the herd's last day and the Output date
    const char *file; // in tests/data/output
};

void PrintTo(const GoldenHerd &herd, std::ostream *out)
{
    *out << herd.file;
}

// Sizes from a handful of cows to a few hundred; end dates on a month's last day make the quarter
// steps shorten days (30 November, 31 May in a leap year), and the short history leaves quarters
// without recordings.
const GoldenHerd kHerds[] = {
    {30, 3, 1, QDate(2024, 3, 31), "Herd30_3y_seed1.CSV"},
    {150, 6, 7, QDate(2023, 11, 30), "Herd150_6y_seed7.CSV"},
    {400, 10, 23, QDate(2024, 5, 31), "Herd400_10y_seed23.CSV"},
    {80, 1, 5, QDate(2022, 8, 31), "Herd80_1y_seed5.CSV"},
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A generated herd's dataset in a scratch folder, and its Output through the headless driver.
class GeneratedHerd {
public:
    explicit GeneratedHerd(const GoldenHerd &herd) : m_herd(herd)
    {
        const QString templatePath =
            drivetest::binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        EXPECT_TRUE(QFile::copy(templatePath, m_programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
        veyanimals::writeSimulatedDataset(templatePath, dataset(),
                                          testsupport::herdSimulation(herd.cows, herd.years, herd.seed, herd.end));
    }
    QString dataset() const { return m_inputs.path(QStringLiteral("Herd.QDF")); }
    // The Output's file; empty when the driver failed.
    QString output()
    {
        const QString csv = m_inputs.path(QStringLiteral("rates.csv"));
        QStringList out;
        const int code = drivetest::drive(m_programFolder.path(),
                                          {QStringLiteral("--load"), dataset(), QStringLiteral("--output-date"),
                                           m_herd.end.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("--output"),
                                           csv},
                                          out);
        EXPECT_EQ(code, 0) << out.join('\n').toStdString();
        return code == 0 ? csv : QString();
    }

private:
    GoldenHerd m_herd;
    testsupport::ScratchDir m_programFolder;
    testsupport::ScratchDir m_inputs;
};

class GoldenOutputTest : public ::testing::TestWithParam<GoldenHerd> {};

TEST_P(GoldenOutputTest, OutputIsUnchanged)
{
    const GoldenHerd &herd = GetParam();
    GeneratedHerd generated(herd);
    const QString csv = generated.output();
    ASSERT_FALSE(csv.isEmpty());

    const QString golden = testsupport::dataPath(QStringLiteral("output/") + QString::fromLatin1(herd.file));
    if (!QFile::exists(golden) && qEnvironmentVariableIntValue("JVR_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(QFile::copy(csv, golden));
        GTEST_SKIP() << "written " << golden.toStdString();
    }
    const QByteArray expected = readAll(golden);
    ASSERT_FALSE(expected.isEmpty()) << "no golden file " << golden.toStdString();
    EXPECT_EQ(readAll(csv), expected);
}

// Each row of the query, its columns joined by "|".
QStringList rowsOf(dao::Database &db, const QString &sql)
{
    QStringList rows;
    for (auto rs = db.openRecordset(sql, dao::RecordsetType::Snapshot); !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << (rs.value(i).isNull() ? QStringLiteral("Null") : rs.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// A generated dataset is in the shape the program writes: rebuilding every animal's movement
// chain from its invoices changes no movement, group move or group, and the Output stays the
// golden one.
TEST(GeneratedDatasetTest, RebuiltChainsGiveTheSameOutput)
{
    const GoldenHerd &herd = kHerds[0];
    GeneratedHerd generated(herd);
    const QStringList queries = {
        QStringLiteral("SELECT * FROM Movements ORDER BY MoveID"), QStringLiteral("SELECT * FROM GroupMove ORDER BY GPMID"),
        QStringLiteral("SELECT LSIDNo, LSGroup FROM Livestock ORDER BY LSIDNo")};
    {
        vey::ScopedProgramObjects program;
        program->g->DBDll = dao::Database::open(generated.dataset());
        dao::Database &db = *program->g->DBDll;
        std::vector<QStringList> before;
        for (const QString &query : queries)
            before.push_back(rowsOf(db, query));
        ASSERT_GT(db.scalar(QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveSubType IN ('X', 'Z')")).toLong(), 0);
        dao::Transaction rebuild(db);
        herd::UpdateMovementsNew(0, 0, QString());
        rebuild.commit();
        for (qsizetype i = 0; i < queries.size(); ++i)
            EXPECT_EQ(rowsOf(db, queries[i]), before[static_cast<std::size_t>(i)]) << queries[i].toStdString();
        db.close();
    }
    const QString csv = generated.output();
    ASSERT_FALSE(csv.isEmpty());
    const QByteArray expected = readAll(testsupport::dataPath(QStringLiteral("output/") + QString::fromLatin1(herd.file)));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(csv), expected);
}

INSTANTIATE_TEST_SUITE_P(GeneratedHerds, GoldenOutputTest, ::testing::ValuesIn(kHerds),
                         [](const ::testing::TestParamInfo<GoldenHerd> &info) {
                             return "Herd" + std::to_string(info.param.cows) + "Seed" + std::to_string(info.param.seed);
                         });

} // namespace
