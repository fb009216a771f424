#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vestrana {

// The one way work leaves the GUI thread: a worker object that lives on a
// thread of its own and owns all its state there. Its owner reaches it only by
// queued calls that carry copies of their arguments, and hears from it through
// its signals (connected to the owner, so queued as well); nothing of the owner
// is ever read or written on the worker's thread, and the reverse.
// Stopping runs every call queued before, destroys the worker on its thread
// and joins the thread.
template <typename Worker>
class WorkerThread
{
public:
    // The worker is made here, from these arguments, and moved to its thread,
    // which starts with the first call: one never called costs no thread.
    template <typename... Args>
    explicit WorkerThread(const QString &name, QThread::Priority priority, Args &&...args)
        : m_priority(priority)
        , m_worker(new Worker(std::forward<Args>(args)...))
    {
        m_thread.setObjectName(name);
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    }
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // To connect its signals; const, so that nothing of it is called from here.
    const Worker *worker() const { return m_worker; }
    bool stopped() const { return m_worker == nullptr; }

    // worker->method(args...) on the worker's thread, after every call queued
    // before. The arguments are copied here: pointers do not cross.
    template <typename... Params, typename... Args>
    void call(void (Worker::*method)(Params...), Args &&...args)
    {
        static_assert((!std::is_pointer_v<std::decay_t<Args>> && ...), "only values cross to the worker's thread");
        if (!m_worker)
            return;
        start();
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, method, copies = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
                std::apply([&](auto &...a) { (worker->*method)(std::move(a)...); }, copies);
            },
            Qt::QueuedConnection);
    }

    // Blocks until every call queued before has run. What the worker emitted
    // meanwhile waits in the receivers' queues.
    void sync()
    {
        if (!m_worker)
            return;
        start();
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    }

    // Runs every call queued before, destroys the worker there, joins the thread.
    void stop()
    {
        if (!m_worker)
            return;
        if (!m_started) {
            delete std::exchange(m_worker, nullptr); // it never ran anywhere
            return;
        }
        QMetaObject::invokeMethod(m_worker, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
        m_thread.wait();
        m_worker = nullptr;
    }

private:
    void start()
    {
        if (!m_started) {
            m_started = true;
            m_thread.start(m_priority);
        }
    }

    QThread m_thread;
    const QThread::Priority m_priority;
    bool m_started = false;
    Worker *m_worker;
};

} // namespace vestrana
