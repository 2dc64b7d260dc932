#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <optional>

namespace workspace {

// The texts the main window shows for the import object's progress events.

// A percentage as the importer passed it: its shortest text, up to seven significant digits.
QString ProgressPercentText(float percent);

// "<section> <p>%", or the section with each "/s%" replaced by "<p>%" when it holds that marker.
QString CheckSectionText(const QString &section, float percent);

// True when the checks' section text is a per-record count (it holds the "/s%" marker).
bool IsCheckCountSection(const QString &section);

// "<count> of <stage total> (<p>%)".
QString StageCountText(std::int32_t count, std::int32_t stageSize, float percent);

// Which of a stage's per-record reports the window shows at once. Repainting per record costs more
// than many records do, so a report is shown when it is the stage's first or last, when its
// percentage differs from the one shown, or when the one shown is older than the interval; any
// other report is kept, to be shown before the window shows anything else. The window's events
// are processed at most once a repaint interval.
class StageReportPacer {
public:
    struct Report {
        std::int32_t count = 0;
        std::int32_t stageSize = 0;
        float percent = 0;
    };

    explicit StageReportPacer(qint64 intervalMs = 100, qint64 repaintMs = 20)
        : m_intervalMs(intervalMs), m_repaintMs(repaintMs)
    {
    }

    // A new stage: its first report is shown.
    void restart();
    // True when the report is to be shown now; otherwise it is kept as the one waiting.
    bool showNow(const Report &report);
    // The report kept and not shown yet, if any; it is shown by the caller from then on.
    std::optional<Report> takeWaiting();
    // True when the window's events are to be processed for a report shown now.
    bool repaintDue();

private:
    qint64 m_intervalMs, m_repaintMs;
    QElapsedTimer m_shown, m_repainted;
    std::optional<float> m_shownPercent;
    std::optional<Report> m_waiting;
};

} // namespace workspace
