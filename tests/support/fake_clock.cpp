/*
 * Implements the fake clock. Each started ticker is a heap Entry listed in m_tickers and owned by
 * the returned Handle, whose destruction unlists and frees it. advance() walks time one
 * millisecond at a time and fires each listed entry whose due time equals the new time.
 */
#include "fake_clock.h"

namespace vestrana::test {

struct FakeClock::Entry {
    qint64 periodMs;
    qint64 nextMs;
    std::function<void()> onTick;
};

class FakeClock::Handle final : public Clock::Ticker
{
public:
    Handle(FakeClock *clock, Entry *entry) : m_clock(clock), m_entry(entry) {}
    ~Handle() override
    {
        m_clock->m_tickers.removeOne(m_entry);
        delete m_entry;
    }

private:
    FakeClock *m_clock;
    Entry *m_entry;
};

std::unique_ptr<Clock::Ticker> FakeClock::startTicker(std::chrono::milliseconds period, std::function<void()> onTick)
{
    // The first tick comes one period after now. A 100 ms ticker started at T fires at T+100, then
    // T+200, and so on.
    auto *entry = new Entry{period.count(), m_nowMs + period.count(), std::move(onTick)};
    m_tickers.append(entry);
    return std::make_unique<Handle>(this, entry);
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const qint64 end = m_nowMs + by.count();
    while (m_nowMs < end) {
        ++m_nowMs;
        // A tick may cancel tickers (its own included): work on a copy and re-check.
        const auto due = m_tickers;
        for (Entry *e : due) {
            if (m_tickers.contains(e) && e->nextMs == m_nowMs) {
                e->nextMs += e->periodMs;
                e->onTick();
            }
        }
    }
}

} // namespace vestrana::test
