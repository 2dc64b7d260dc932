#pragma once

#include <QPointer>
#include <cstdint>

class QProgressBar;

namespace controls {

// Drives a progress bar in percent of lngMax.
class CProgressBar {
public:
    std::int32_t lngMin() const { return m_min; }
    void setLngMin(std::int32_t lngMinIn) { m_min = lngMinIn; }
    std::int32_t lngMax() const { return m_max; }
    void setLngMax(std::int32_t lngMaxIn) { m_max = lngMaxIn; }

    // Takes the bar and sets its range to 0..100.
    void prgProgressBar(QProgressBar *prgPB);
    // Shows lngValueIn / lngMax rounded to two places (half to even) as a percentage, kept within
    // the bar's range; 0 when lngMax is 0.
    void lngUpdate(std::int32_t lngValueIn);
    void prgShowMax() { lngUpdate(m_max); }

    // The percentage lngUpdate shows, before it is kept within the bar's range.
    static std::int32_t percentage(std::int32_t value, std::int32_t max);

private:
    std::int32_t m_min = 0;
    std::int32_t m_max = 0;
    QPointer<QProgressBar> m_bar;
};

} // namespace controls
