#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

namespace vestrana {

// Wall-clock time and periodic tickers, behind a seam so that tests can
// move time by hand.
class Clock
{
public:
    // A running periodic ticker; destroying it cancels it.
    class Ticker
    {
    public:
        virtual ~Ticker() = default;
    };

    virtual ~Clock() = default;

    virtual qint64 currentMsSinceEpoch() const = 0;
    // Milliseconds from an arbitrary start, never set back as the wall clock
    // may be: for measuring intervals.
    virtual qint64 monotonicMs() const = 0;
    // Calls onTick every period, first one period from now.
    virtual std::unique_ptr<Ticker> startTicker(std::chrono::milliseconds period, std::function<void()> onTick) = 0;
};

// The system clock with Qt timers on the calling thread's event loop.
class SystemClock final : public Clock
{
public:
    qint64 currentMsSinceEpoch() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Ticker> startTicker(std::chrono::milliseconds period, std::function<void()> onTick) override;
};

} // namespace vestrana
