#pragma once

#include <QAbstractEventDispatcher>
#include <QThread>

namespace vestrana::test {

// Delivers everything queued on this thread, and what that queues in turn
// (zero-time timers included), until the thread is idle. For showing that
// nothing more happens, or letting the fakes' deferred answers arrive, without
// sleeping a fixed time. Work of other threads or processes is not waited for.
inline void processQueuedEvents()
{
    QAbstractEventDispatcher *dispatcher = QThread::currentThread()->eventDispatcher();
    // Bounded: something that queues itself forever would hang the test.
    for (int round = 0; round < 10000; ++round) {
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
    qWarning("processQueuedEvents: the queue never ran dry");
}

} // namespace vestrana::test
