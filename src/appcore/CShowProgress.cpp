/*
 * Passes progress calls on as signals and keeps the running value that IncrementProgress adds to.
 */
#include "appcore/CShowProgress.h"

#include "vb/VbError.h"

#include <limits>

namespace app {

void CShowProgress::StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax)
{
    // Emitted before m_current is set, so a directly connected slot that reads currentValue() here
    // still gets the previous value; the updates below set it first.
    emit StartProgress(strDesc, lngMin, lngMax);
    m_current = lngMin;
}

void CShowProgress::EndProgressDetail(const QString &strDesc) { emit EndProgress(strDesc); }

void CShowProgress::UpdateProgressDetail(std::int32_t lngPBValue, const QString &strDesc)
{
    m_current = lngPBValue;
    emit UpdateProgress(lngPBValue, strDesc);
}

void CShowProgress::IncrementProgress(std::int16_t iInc, const QString &strDesc)
{
    // The running value is a Long: stepping past its range is an overflow, not a wrap-around.
    const std::int64_t next = static_cast<std::int64_t>(m_current) + iInc;
    // 2147483647 plus 1 raises Overflow; m_current stays as it was and no signal goes out.
    if (next > std::numeric_limits<std::int32_t>::max() || next < std::numeric_limits<std::int32_t>::min())
        vb::raiseStandard(vb::err::Overflow, QStringLiteral("IncrementProgress"));
    m_current = static_cast<std::int32_t>(next);
    emit UpdateProgress(m_current, strDesc);
}

void CShowProgress::ShowMax(const QString &strDesc) { emit ShowMaxProgress(strDesc); }

} // namespace app
