#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace app {

// Turns progress calls of a long piece of work into signals, so that a window can follow work
// done by an object it does not own.
class CShowProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void StartProgressDetail(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax);
    void EndProgressDetail(const QString &strDesc);
    void UpdateProgressDetail(std::int32_t lngPBValue, const QString &strDesc);
    void IncrementProgress(std::int16_t iInc, const QString &strDesc);
    void ShowMax(const QString &strDesc);

    std::int32_t currentValue() const { return m_current; }

signals:
    void UpdateProgress(std::int32_t lngPBValue, const QString &strDesc);
    void EndProgress(const QString &strDesc);
    void StartProgress(const QString &strDesc, std::int32_t lngMin, std::int32_t lngMax);
    void ShowMaxProgress(const QString &strDesc);

private:
    std::int32_t m_current = 0;
};

} // namespace app
