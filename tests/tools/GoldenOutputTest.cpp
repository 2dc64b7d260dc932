// The Output of generated herds, Load and Output through the headless driver, compared byte for
// byte with the files kept in tests/data/output. Set JVR_WRITE_GOLDEN=1 to write a missing file
// from the current program instead (then check it in by hand).
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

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

class GoldenOutputTest : public ::testing::TestWithParam<GoldenHerd> {};

TEST_P(GoldenOutputTest, OutputIsUnchanged)
{
    const GoldenHerd &herd = GetParam();
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
    const QString templatePath = drivetest::binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
    ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));

    veyanimals::HerdSimulationSettings settings;
    settings.cows = herd.cows;
    settings.years = herd.years;
    settings.seed = herd.seed;
    settings.endDate = vb::fromQDate(herd.end);
    const QString dataset = inputs.path(QStringLiteral("Herd.QDF"));
    veyanimals::writeSimulatedDataset(templatePath, dataset, settings);

    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    QStringList out;
    ASSERT_EQ(drivetest::drive(programFolder.path(),
                               {QStringLiteral("--load"), dataset, QStringLiteral("--output-date"),
                                herd.end.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("--output"), csv},
                               out),
              0)
        << out.join('\n').toStdString();

    const QString golden = testsupport::dataPath(QStringLiteral("output/") + QString::fromLatin1(herd.file));
    if (!QFile::exists(golden) && qEnvironmentVariableIntValue("JVR_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(QFile::copy(csv, golden));
        GTEST_SKIP() << "written " << golden.toStdString();
    }
    const QByteArray expected = readAll(golden);
    ASSERT_FALSE(expected.isEmpty()) << "no golden file " << golden.toStdString();
    EXPECT_EQ(readAll(csv), expected);
}

INSTANTIATE_TEST_SUITE_P(GeneratedHerds, GoldenOutputTest, ::testing::ValuesIn(kHerds),
                         [](const ::testing::TestParamInfo<GoldenHerd> &info) {
                             return "Herd" + std::to_string(info.param.cows) + "Seed" + std::to_string(info.param.seed);
                         });

} // namespace
