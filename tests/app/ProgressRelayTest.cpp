/*
 * Checks how progress values reach the user: as a percentage on a QProgressBar, and as signals
 * carrying a running value. The bar tests hand a real bar to the relay, set its maximum, then read
 * back what the bar shows. The signal test writes each signal into one list of strings, so order
 * and content are compared together.
 */
#include "support/ScriptedProgramFixture.h"
#include "support/WidgetApplication.h"

#include "controls/CProgressBar.h"
#include "appcore/CShowProgress.h"
#include "support/TestSupport.h"

#include <QProgressBar>
#include <QStringList>
#include <limits>

namespace {

class ProgressRelayTest : public ScriptedProgramTest {};

TEST_F(ProgressRelayTest, BarShowsRoundedPercentageWithinItsRange)
{
    ensureApplication();
    QProgressBar bar;
    controls::CProgressBar relay;
    relay.prgProgressBar(&bar);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);

    // 1 of 3 shows 33 and 2 of 3 shows 67, but 1 of 8, which is 12.5, shows 12: this half is not
    // rounded up. Values outside the range end at 0 or 100, and a maximum of 0 shows 0.
    struct Case {
        std::int32_t max, value, shown;
    } cases[] = {
        {200, 50, 25}, {200, 250, 100}, {200, -10, 0}, {3, 1, 33}, {3, 2, 67}, {8, 1, 12}, {0, 5, 0}, {200, 200, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.max);
        // No case expects 50, so an update that leaves the bar alone fails.
        bar.setValue(50);
        relay.setLngMax(c.max);
        relay.lngUpdate(c.value);
        EXPECT_EQ(bar.value(), c.shown);
    }
    relay.setLngMax(40);
    relay.prgShowMax();
    EXPECT_EQ(bar.value(), 100);
}

TEST_F(ProgressRelayTest, BarMinimumTakesNoPartInThePercentage)
{
    ensureApplication();
    QProgressBar bar;
    controls::CProgressBar relay;
    relay.prgProgressBar(&bar);
    // 150 of 200 is 75; a share of the range 100 to 200 would give 50.
    relay.setLngMin(100);
    relay.setLngMax(200);
    relay.lngUpdate(150);
    EXPECT_EQ(bar.value(), 75);
}

TEST_F(ProgressRelayTest, ShowProgressRaisesEventsWithTheRunningValue)
{
    app::CShowProgress relay;
    QStringList events;
    QObject::connect(&relay, &app::CShowProgress::StartProgress, [&](const QString &d, std::int32_t lo, std::int32_t hi) {
        events << QStringLiteral("start %1 %2 %3").arg(d).arg(lo).arg(hi);
    });
    QObject::connect(&relay, &app::CShowProgress::UpdateProgress, [&](std::int32_t v, const QString &d) {
        events << QStringLiteral("update %1 %2").arg(v).arg(d);
    });
    QObject::connect(&relay, &app::CShowProgress::ShowMaxProgress, [&](const QString &d) { events << QStringLiteral("max ") + d; });
    QObject::connect(&relay, &app::CShowProgress::EndProgress, [&](const QString &d) { events << QStringLiteral("end ") + d; });

    relay.StartProgressDetail(QStringLiteral("Animals"), 10, 90);
    // The running value begins at the lower bound: 10 + 5 is 15. The update then replaces it with
    // 40, and 40 + 3 is 43.
    relay.IncrementProgress(5, QStringLiteral("one"));
    relay.UpdateProgressDetail(40, QStringLiteral("two"));
    relay.IncrementProgress(3, QStringLiteral("three"));
    relay.ShowMax(QStringLiteral("done"));
    relay.EndProgressDetail(QStringLiteral("Animals"));

    EXPECT_EQ(events, (QStringList{QStringLiteral("start Animals 10 90"), QStringLiteral("update 15 one"),
                                   QStringLiteral("update 40 two"), QStringLiteral("update 43 three"),
                                   QStringLiteral("max done"), QStringLiteral("end Animals")}));
}

TEST(CShowProgressTest, SteppingPastTheLongRangeIsAnOverflow)
{
    app::CShowProgress relay;
    relay.UpdateProgressDetail(std::numeric_limits<std::int32_t>::max() - 1, QString());
    relay.IncrementProgress(1, QString());
    // The step before reached the largest value without error; this one raises error 6 and leaves
    // the value as it was.
    EXPECT_EQ(testsupport::errorNumberOf([&] { relay.IncrementProgress(1, QString()); }), 6);
    EXPECT_EQ(relay.currentValue(), std::numeric_limits<std::int32_t>::max());
}

} // namespace
