/*
 * Turns import progress into display text and thins out per-record reports. Each report goes to
 * showNow, which accepts it or parks it as the single waiting one for takeWaiting, while
 * repaintDue limits event processing on a clock of its own.
 */
#include "workspace/ImportProgress.h"

#include "appcore/TextHelpers.h"
#include "dao/Shortcuts.h"

#include <utility>

namespace workspace {

QString ProgressPercentText(float percent)
{
    // Seven digits hide the float's binary tail: 33.3f prints as 33.3, not 33.29999924.
    return QString::number(static_cast<double>(percent), 'g', 7);
}

bool IsCheckCountSection(const QString &section) { return section.contains(QLatin1String("/s%"), Qt::CaseSensitive); }

QString CheckSectionText(const QString &section, float percent)
{
    // The marker includes a percent sign, so "Cows /s%" at 40 becomes "Cows 40%".
    const QString shown = ProgressPercentText(percent) + QLatin1Char('%');
    if (IsCheckCountSection(section))
        return app::ReplaceText(section, QStringLiteral("/s%"), shown);
    return section + QLatin1Char(' ') + shown;
}

QString StageCountText(std::int32_t count, std::int32_t stageSize, float percent)
{
    return QString::number(count) + QStringLiteral(" of ") + QString::number(stageSize) + QStringLiteral(" (") +
           ProgressPercentText(percent) + QStringLiteral("%)");
}

void StageReportPacer::restart()
{
    m_shownPercent.reset();
    m_waiting.reset();
}

bool StageReportPacer::showNow(const Report &report)
{
    static const bool paced = dao::shortcutOn("stage-pacer");
    // The clock is tested last: once m_shownPercent is set, m_shown has been started.
    const bool due = !paced || !m_shownPercent || *m_shownPercent != report.percent || report.count == report.stageSize ||
                     m_shown.hasExpired(m_intervalMs);
    if (!due) {
        // A newer held report replaces the older one.
        m_waiting = report;
        return false;
    }
    m_shownPercent = report.percent;
    m_waiting.reset();
    m_shown.start();
    return true;
}

bool StageReportPacer::repaintDue()
{
    static const bool paced = dao::shortcutOn("stage-pacer");
    if (paced && m_repainted.isValid() && !m_repainted.hasExpired(m_repaintMs))
        return false;
    m_repainted.start();
    return true;
}

std::optional<StageReportPacer::Report> StageReportPacer::takeWaiting()
{
    return std::exchange(m_waiting, std::nullopt);
}

} // namespace workspace
