// The headless driver run as a program, on a generated herd in a program folder of its own.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "support/DepreciatingAsset.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using drivetest::binFolder;

class JvrPlqDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    QString herd(const QString &name, const char *farmName) const
    {
        const QString path = inputs.path(name);
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 25;
        settings.years = 2;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        veyanimals::writeSimulatedDataset(templatePath, path, settings);
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("UPDATE Customers SET NABusName = ?, NAMAFFHold = '12/345/6789' WHERE NARecType = '^'"),
                    {QString::fromLatin1(farmName)});
        db->close();
        return path;
    }

    // Runs the driver; its standard output in out.
    int drive(const QStringList &arguments, QStringList &out) const
    {
        return drivetest::drive(programFolder.path(), arguments, out);
    }

    QString templatePath;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
};

TEST_F(JvrPlqDriveTest, LoadsADatasetAndReportsItsFarm)
{
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), herd(QStringLiteral("Herd.QDF"), "Smith & Sons")}, out), 0)
        << out.join('\n').toStdString();
    ASSERT_GE(out.size(), 6) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("farm: Smith & Sons"));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("farm: Q")));
    EXPECT_EQ(out[2], QStringLiteral("farm: 12/345/6789"));
    EXPECT_TRUE(out.last().startsWith(QStringLiteral("farm: Last Action: "))) << out.last().toStdString();
    // The driver's close empties Spool.
    EXPECT_TRUE(QDir(programFolder.path(QStringLiteral("Spool"))).entryList(QDir::Files).isEmpty());
}

TEST_F(JvrPlqDriveTest, OutputWritesTheCsv)
{
    const QString csv = inputs.path(QStringLiteral("rates.csv"));
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), herd(QStringLiteral("Herd.QDF"), "Hill"), QStringLiteral("--output-date"),
                     QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv},
                    out),
              0)
        << out.join('\n').toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("Quarter Dates:,31/03/2024"));
}

// The Output of a larger generated herd, byte for byte as kept in tests/data: any change to the
// simulator, the Load or the figures that alters the file shows here.
TEST_F(JvrPlqDriveTest, OutputOfTheReferenceHerdIsUnchanged)
{
    const QString path = inputs.path(QStringLiteral("Reference.QDF"));
    veyanimals::HerdSimulationSettings settings;
    settings.cows = 300;
    settings.years = 6;
    settings.seed = 5;
    settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
    veyanimals::writeSimulatedDataset(templatePath, path, settings);

    const QString csv = inputs.path(QStringLiteral("reference.csv"));
    QStringList out;
    ASSERT_EQ(drive({QStringLiteral("--load"), path, QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                     QStringLiteral("--output"), csv},
                    out),
              0)
        << out.join('\n').toStdString();
    QFile written(csv);
    QFile golden(testsupport::dataPath(QStringLiteral("HerdsimOutput.CSV")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden.readAll());
}

TEST_F(JvrPlqDriveTest, FailuresAreReportedAsMessagesAndExitOne)
{
    const QString newer = inputs.path(QStringLiteral("New.QDF"));
    ASSERT_TRUE(QFile::copy(templatePath, newer));
    QFile(newer).setPermissions(QFile(newer).permissions() | QFileDevice::WriteOwner);
    dao::Database::open(newer)->execute(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '12.0.0'"));

    QStringList out;
    EXPECT_EQ(drive({QStringLiteral("--load"), newer}, out), 1);
    ASSERT_EQ(out.size(), 1) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("message: JVR to PLQ Converter: Error 453 (The data you are trying to use appears "
                                     "to have been created on a newer version of the program\\nPlease update your "
                                     "version of JVR to PLQ Converter and try again.) in procedure ProcessImportData "
                                     "of Form frmMain"));

    EXPECT_EQ(drive({QStringLiteral("--output"), QStringLiteral("x.csv")}, out), 2); // no --load
}

TEST_F(JvrPlqDriveTest, DatasetWithAutomaticDepreciationLoadsAndOutputsAsWithout)
{
    QStringList csvs;
    for (const bool on : {true, false}) {
        const QString dataset = herd(on ? QStringLiteral("On.QDF") : QStringLiteral("Off.QDF"), "Hill");
        testsupport::addDepreciatingAsset(dataset, on);
        const QString csv = inputs.path(on ? QStringLiteral("on.csv") : QStringLiteral("off.csv"));
        QStringList out;
        ASSERT_EQ(drive({QStringLiteral("--today"), QStringLiteral("20/05/2024"), QStringLiteral("--load"), dataset,
                         QStringLiteral("--output-date"), QStringLiteral("31/03/2024"), QStringLiteral("--output"), csv},
                        out),
                  0)
            << out.join('\n').toStdString();
        EXPECT_FALSE(out.join('\n').contains(QStringLiteral("message:"))) << out.join('\n').toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        csvs << QString::fromUtf8(file.readAll());
    }
    EXPECT_EQ(csvs[0], csvs[1]);
}

} // namespace
