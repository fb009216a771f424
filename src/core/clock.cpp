#include "core/clock.h"

#include <QDateTime>
#include <QTimer>

namespace vestrana {

namespace {

class TimerTicker final : public Clock::Ticker
{
public:
    TimerTicker(std::chrono::milliseconds period, std::function<void()> onTick)
    {
        // Precise: a coarse timer may drift by 5 % of each period.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(period);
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

std::unique_ptr<Clock::Ticker> SystemClock::startTicker(std::chrono::milliseconds period, std::function<void()> onTick)
{
    return std::make_unique<TimerTicker>(period, std::move(onTick));
}

} // namespace vestrana
