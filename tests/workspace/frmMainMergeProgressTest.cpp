// The Merge's progress through the main window: every step of it reaches the progress panel, the
// reading of the events file every few hundred lines, and each time the window's events run.
#include "MainWindowFixture.h"

#include "dao/Database.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/ProgramStages.h"
#include "import/readers/EventsCsvReader.h"
#include "workspace/frmMain.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

using workspace::frmMain;

namespace {

class frmMainMergeProgressTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        import::setDefaultImportStages(import::programImportStages()); // every real step
    }
    void TearDown() override
    {
        import::setDefaultImportStages({});
        frmMain::setProgressWatcher({});
        MainWindowFixture::TearDown();
    }

};

struct Report {
    QString first, second;
    int ticks = 0; // the times the window's events ran before it
};

TEST_F(frmMainMergeProgressTest, EveryStepAndEveryFewHundredLinesReachTheWindow)
{
    // A herd whose events file has some hundreds of lines.
    const QString herd = inputs.path(QStringLiteral("Herd.QDF"));
    const QString extract = inputs.path(QStringLiteral("JVR0001.DAT"));
    const QString events = inputs.path(QStringLiteral("events.csv"));
    veyanimals::HerdSimulationSettings settings;
    settings.cows = 250;
    settings.years = 8;
    settings.seed = 5;
    settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
    veyanimals::writeSimulatedDataset(builtTemplate(), herd, settings);
    {
        auto db = dao::Database::open(herd);
        veyanimals::writeSimulatedJvrExtract(*db, extract);
        veyanimals::writeSimulatedEventsCsv(*db, events);
        db->close();
    }
    QFile file(events);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qsizetype lines = file.readAll().count('\n') - 1; // after the header
    ASSERT_GE(lines, 3 * import::readers::kEventsProgressEvery) << "too few lines to show the read's pace";

    frmMain window;
    dialogs->queueAnswer(extract);
    window.cmdLoad_Click();
    ASSERT_TRUE(window.isDataLoaded()) << messages->prompts().join('\n').toStdString();

    // A timer that counts each time the window's events run.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    std::vector<Report> reports;
    frmMain::setProgressWatcher([&](const QString &first, const QString &second) {
        reports.push_back({first, second, ticks});
    });
    dialogs->queueAnswer(events);
    window.cmdMerge_Click();
    frmMain::setProgressWatcher({});
    ASSERT_EQ(window.mergedFiles(), 1) << messages->prompts().join('\n').toStdString();

    const auto count = [&](const QString &first, const QString &secondStart) {
        return std::count_if(reports.begin(), reports.end(), [&](const Report &r) {
            return r.first == first && r.second.startsWith(secondStart);
        });
    };
    for (const auto &[first, second] :
         {std::pair{"Import Mastitis Data", ""}, std::pair{"Reading File", "Clean Event Data File"},
          std::pair{"Reading File", "Read Event Data"}, std::pair{"Reading File", "Checking Event Data"},
          std::pair{"Checking File", ""}, std::pair{"Creating Event Records", ""}})
        EXPECT_GE(count(QLatin1String(first), QLatin1String(second)), 1) << first << " / " << second;
    // Each few hundred lines of both passes over the file.
    const qsizetype expected = lines / import::readers::kEventsProgressEvery;
    EXPECT_GE(count(QStringLiteral("Reading File"), QStringLiteral("Clean Event Data File")), expected);
    EXPECT_GE(count(QStringLiteral("Reading File"), QStringLiteral("Read Event Data")), expected);
    // The checks count every animal (one per event line here) but show a count only as its
    // percentage changes: a report and a turn of the event loop per animal made a large herd's
    // checks several times slower.
    const auto animalCounts = count(QStringLiteral("Checking File"), QStringLiteral("Animals "));
    EXPECT_GE(animalCounts, 1);
    EXPECT_LE(animalCounts, std::min<qsizetype>(lines / 2, 1100)) << lines << " lines";
    // The window's events ran after each report.
    for (std::size_t i = 1; i < reports.size(); ++i)
        ASSERT_GT(reports[i].ticks, reports[i - 1].ticks)
            << i << ": " << qPrintable(reports[i].first) << " / " << qPrintable(reports[i].second);
    window.Form_Unload();
}

} // namespace
