#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vestrana {

namespace thread_handoff {

// Qt's event queue hands work from one thread to another under a lock that
// ThreadSanitizer cannot see (Qt is not instrumented). Every handoff of
// WorkerThread goes through post() and received(), which tell it: what was
// written before the post is visible to the receiver. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#define VESTRANA_TSAN_HANDOFFS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESTRANA_TSAN_HANDOFFS 1
#endif
#endif

#ifdef VESTRANA_TSAN_HANDOFFS
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
extern "C" void AnnotateIgnoreWritesBegin(const char *file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char *file, int line);
#endif

// What this thread wrote so far is seen by whoever receives the token next.
inline void publish(const void *token)
{
#ifdef VESTRANA_TSAN_HANDOFFS
    __tsan_release(const_cast<void *>(token));
#else
    Q_UNUSED(token);
#endif
}

// What a job posted with the token reads was published before the post.
inline void received(const void *token)
{
#ifdef VESTRANA_TSAN_HANDOFFS
    __tsan_acquire(const_cast<void *>(token));
#else
    Q_UNUSED(token);
#endif
}

// Queues job on context's thread, publishing the token first; the job runs
// there after received(token). Its copy in the queue is written here and read
// there only after that.
template <typename Job>
void post(QObject *context, const void *token, Job &&job, Qt::ConnectionType type = Qt::QueuedConnection)
{
    auto handed = [token, job = std::forward<Job>(job)]() mutable {
        received(token);
        job();
    };
#ifdef VESTRANA_TSAN_HANDOFFS
    publish(token);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    QMetaObject::invokeMethod(context, std::move(handed), type);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#else
    QMetaObject::invokeMethod(context, std::move(handed), type);
#endif
}

// Runs job on context's thread, blocking until it has, and sees what it did:
// back is published there and received here. Never from context's own thread.
template <typename Job>
void run_blocking(QObject *context, const void *token, const void *back, Job &&job)
{
    post(
        context, token,
        [back, job = std::forward<Job>(job)]() mutable {
            job();
            publish(back);
        },
        Qt::BlockingQueuedConnection);
    received(back);
}

} // namespace thread_handoff

// The one way work leaves the GUI thread: a worker object that lives on a
// thread of its own and owns all its state there. Its owner reaches it only by
// queued calls that carry copies of their arguments, and hears from it through
// its signals, delivered queued on the owner's thread with copies of theirs;
// nothing of the owner is ever read or written on the worker's thread, and the
// reverse. The worker is never handed out.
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
        , m_gate(new QObject)
    {
        m_thread.setObjectName(name);
        m_worker->moveToThread(&m_thread);
        m_gate->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_gate, &QObject::deleteLater);
    }
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    bool stopped() const { return m_worker == nullptr; }

    // Delivers the worker's signal to receiver->slot on the receiver's thread,
    // with copies of the arguments made as it is emitted. Connect before the
    // first call; the receiver outlives this object (its owner, typically).
    template <typename... SignalArgs, typename Receiver, typename... SlotArgs>
    void connect(void (Worker::*signal)(SignalArgs...), Receiver *receiver, void (Receiver::*slot)(SlotArgs...))
    {
        static_assert(sizeof...(SignalArgs) == sizeof...(SlotArgs), "the slot takes what the signal gives");
        const void *token = &m_answers;
        QObject::connect(
            m_worker, signal, m_worker,
            [receiver, slot, token](const std::decay_t<SignalArgs> &...args) {
                thread_handoff::post(receiver, token, [receiver, slot, copies = std::make_tuple(args...)]() mutable {
                    std::apply([&](auto &...a) { (receiver->*slot)(std::move(a)...); }, copies);
                });
            },
            Qt::DirectConnection);
    }

    // worker->method(args...) on the worker's thread, after every call queued
    // before. The arguments are copied here: pointers do not cross.
    template <typename... Params, typename... Args>
    void call(void (Worker::*method)(Params...), Args &&...args)
    {
        static_assert((!std::is_pointer_v<std::decay_t<Args>> && ...), "only values cross to the worker's thread");
        if (!m_worker)
            return;
        start();
        const void *token = &m_calls;
        thread_handoff::post(m_worker, token,
                             [worker = m_worker, method,
                              copies = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
                                 std::apply([&](auto &...a) { (worker->*method)(std::move(a)...); }, copies);
                             });
    }

    // Blocks until every call queued before has run, and sees what it did.
    // Its signals wait in the receivers' queues.
    void sync()
    {
        if (!m_worker)
            return;
        start();
        thread_handoff::run_blocking(m_worker, &m_calls, &m_answers, [] {});
    }

    // Runs every call queued before, destroys the worker there, joins the thread.
    void stop()
    {
        if (!m_worker)
            return;
        if (!m_started) {
            // They never ran anywhere.
            delete std::exchange(m_worker, nullptr);
            delete m_gate;
            return;
        }
        // Behind every call queued before (one queue per thread), from an
        // object other than the worker, which is destroyed inside the call.
        // The job must not end the thread itself: Qt wakes the receiving thread
        // only after it has queued the job and let go of the queue's lock, so
        // the thread could run the job, finish and free its event dispatcher
        // before that wake-up reached it. Wait for the job, then quit from
        // here: quit() and the thread's teardown share the thread's lock.
        thread_handoff::run_blocking(m_gate, &m_calls, &m_answers, [worker = m_worker] { delete worker; });
        m_worker = nullptr;
        m_thread.quit();
        m_thread.wait();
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
    // Lives on the worker's thread to stop it; deleted as the thread ends.
    QObject *m_gate;
    // Addresses only, never read: they name the two directions of handoff.
    char m_calls = 0;
    char m_answers = 0;
};

} // namespace vestrana
