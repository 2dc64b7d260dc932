/*
 * Shows progress as a whole percentage on a bar it does not own; the bar and the maximum have to
 * be set before an update can show anything but 0.
 */
#include "controls/CProgressBar.h"

#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace controls {

void CProgressBar::prgProgressBar(QProgressBar *prgPB)
{
    m_bar = prgPB;
    if (m_bar)
        m_bar->setRange(0, 100);
}

// 3 of 8 is 37.5 and gives 38, while 1 of 8 is 12.5 and gives 12.
std::int32_t CProgressBar::percentage(std::int32_t value, std::int32_t max)
{
    if (max == 0)
        return 0;
    // Two decimal places first, halves to the even neighbour, then the whole percentage.
    const double share = std::nearbyint(static_cast<double>(value) / max * 100.0) / 100.0;
    return static_cast<std::int32_t>(std::nearbyint(share * 100.0));
}

void CProgressBar::lngUpdate(std::int32_t lngValueIn)
{
    // The guarded pointer turns null when the bar is destroyed, so a late update ends here.
    if (!m_bar)
        return;
    if (m_max == 0) {
        m_bar->setValue(0);
        return;
    }
    m_bar->setValue(std::clamp(percentage(lngValueIn, m_max), m_bar->minimum(), m_bar->maximum()));
}

} // namespace controls
