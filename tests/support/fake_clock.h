#pragma once

#include "core/clock.h"

#include <QList>

namespace vestrana::test {

// Time moves only through advance(); tickers fire for each period passed.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(qint64 startMs = 1765710151123) : m_nowMs(startMs) {}

    qint64 currentMsSinceEpoch() const override { return m_nowMs; }
    // Moves with the wall clock here: neither ever goes back.
    qint64 monotonicMs() const override { return m_nowMs; }
    std::unique_ptr<Ticker> startTicker(std::chrono::milliseconds period, std::function<void()> onTick) override;

    // Moves time forward in 1 ms steps, firing every ticker that comes due.
    void advance(std::chrono::milliseconds by);
    int runningTickers() const { return int(m_tickers.size()); }

private:
    struct Entry;
    class Handle;
    qint64 m_nowMs;
    QList<Entry *> m_tickers;
};

} // namespace vestrana::test
