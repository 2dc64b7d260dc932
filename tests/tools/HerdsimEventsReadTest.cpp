// Every line of the events file herdsim writes for a generated herd is read by the Merge's reader.
#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/readers/EventsCsvReader.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using namespace import::readers;

TEST(HerdsimEventsRead, EveryLineIsAnEvent)
{
    for (const int seed : {1, 7}) {
        testsupport::ScratchDir dir;
        auto db = dao::Database::open(testsupport::copyDataTemplate(dir));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 60;
        settings.years = 3;
        settings.seed = seed;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        const veyanimals::HerdSimulationSummary summary = veyanimals::simulateHerd(*db, settings);
        const QStringList lines = EventsCsvReader::lines(veyanimals::simulatedEventsCsvText(*db));
        db->close();

        QString problem;
        const auto header = EventsCsvReader::findHeader(lines, problem);
        ASSERT_TRUE(header) << problem.toStdString();
        EventHeadings headings = header->headings;
        const CleanedEvents cleaned = EventsCsvReader::clean(lines, *header, headings, {});
        EXPECT_TRUE(cleaned.rejects.empty()) << cleaned.rejects.front().text.toStdString();
        EXPECT_EQ(cleaned.linesRead, lines.size() - 1);
        EXPECT_EQ(cleaned.lines.count() + cleaned.amalgamated.size(), cleaned.linesRead);

        veyanimals::CAnimals imported, existing;
        veyanimals::CDeadstockList items;
        items.Create(QStringLiteral("MASTITIS"), 10, QStringLiteral("ZZ"), QStringLiteral("MASTITIS"));
        veyanimals::CGrazingPolicies grazing;
        EventsTarget target(imported, existing, items, grazing);
        ReaderRejects rejects;
        EventsCsvReader::read(cleaned, headings, target, rejects);
        EXPECT_TRUE(rejects.empty()) << rejects.front().reason.toStdString();
        EXPECT_EQ(imported.count(), cleaned.lines.count());
        EXPECT_GT(summary.mastitisEvents, 0);
    }
}

} // namespace
