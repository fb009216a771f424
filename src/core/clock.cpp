/*
 * Implements SystemClock with Qt's wall clock, std::chrono::steady_clock, and QTimer tickers that
 * run for as long as the returned object lives.
 */
#include "core/clock.h"

#include <QDateTime>
#include <QTimer>

namespace vestrana {

namespace {

class TimerTicker final : public Clock::Ticker
{
public:
    // The timer starts at once and first fires one period later; it stops when the ticker, and
    // with it m_timer, is destroyed.
    TimerTicker(std::chrono::milliseconds period, std::function<void()> onTick)
    {
        // Precise: a coarse timer may drift by 5 % of each period.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(period);
        // No separate context object: the callback runs for as long as m_timer lives.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

qint64 SystemClock::currentMsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<Clock::Ticker> SystemClock::startTicker(std::chrono::milliseconds period, std::function<void()> onTick)
{
    return std::make_unique<TimerTicker>(period, std::move(onTick));
}

} // namespace vestrana
