// The program's main road on generated herds: a Load of the herd's milk-recording extract, a
// Merge of its mastitis events and the Output must give the Output of the herd's own dataset,
// byte for byte.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using drivetest::binFolder;

class LoadMergeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    QByteArray output(const QStringList &steps, const QString &date, const QString &name)
    {
        const QString csv = inputs.path(name);
        QStringList out;
        const int code = drivetest::drive(programFolder.path(),
                                          steps + QStringList{QStringLiteral("--output-date"), date,
                                                              QStringLiteral("--output"), csv},
                                          out);
        EXPECT_EQ(code, 0) << out.join('\n').toStdString();
        // The Merge's own sentence is the one message a good run shows.
        for (const QString &line : out)
            EXPECT_TRUE(!line.startsWith(QStringLiteral("message:")) ||
                        line.startsWith(QStringLiteral("message: Import Event Data: ")))
                << line.toStdString();
        QFile file(csv);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString templatePath;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
};

TEST_F(LoadMergeOutputTest, ExtractAndEventsGiveTheDatasetsOutput)
{
    const struct {
        int cows, years;
        std::uint32_t seed;
        QDate end;
    } herds[] = {{60, 3, 11, QDate(2024, 3, 31)}, {150, 5, 7, QDate(2023, 11, 30)}};
    for (const auto &h : herds) {
        SCOPED_TRACE(h.seed);
        const QString stem = QStringLiteral("herd%1").arg(h.seed);
        const QString qdf = inputs.path(stem + QStringLiteral(".QDF"));
        const QString extract = inputs.path(QStringLiteral("JVR%1.EXE").arg(h.seed, 4, 10, QLatin1Char('0')));
        const QString events = inputs.path(stem + QStringLiteral("-events.csv"));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = h.cows;
        settings.years = h.years;
        settings.seed = h.seed;
        settings.endDate = vb::fromQDate(h.end);
        veyanimals::writeSimulatedDataset(templatePath, qdf, settings);
        {
            auto db = dao::Database::open(qdf);
            veyanimals::writeSimulatedJvrExtract(*db, extract);
            veyanimals::writeSimulatedEventsCsv(*db, events);
        }
        const QString date = h.end.toString(QStringLiteral("dd/MM/yyyy"));
        const QByteArray expected = output({QStringLiteral("--load"), qdf}, date, stem + QStringLiteral("-qdf.csv"));
        const QByteArray merged = output({QStringLiteral("--load"), extract, QStringLiteral("--merge"), events}, date,
                                         stem + QStringLiteral("-jvr.csv"));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(merged, expected);
    }
}

} // namespace
