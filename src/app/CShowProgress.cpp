/*
 * Passes progress calls on as signals and remembers the current position, so that relative steps
 * continue from the last start or absolute update; the position is not held to the range given at
 * the start.
 */
#include "app/CShowProgress.h"

namespace app {

void CShowProgress::StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax)
{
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
    m_current += iInc;
    emit UpdateProgress(m_current, strDesc);
}

void CShowProgress::ShowMax(const QString &strDesc) { emit ShowMaxProgress(strDesc); }

} // namespace app
