#pragma once

#include <QDateTime>
#include <memory>

namespace vey {

// "Now" for the program; tests install a fixed or stepping clock instead of waiting for real time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Waits (or, in tests, advances the clock) for the given milliseconds.
    virtual void sleep(int milliseconds) = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    void sleep(int milliseconds) override;
};

// Stands still until set or slept on; sleeping moves it on at once.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void sleep(int milliseconds) override { m_now = m_now.addMSecs(milliseconds); }
    void set(const QDateTime &value) { m_now = value; }

private:
    QDateTime m_now;
};

Clock &clock();
void setClock(std::shared_ptr<Clock> clock);

} // namespace vey
