#include "core/worker_thread.h"

#include <QCoreApplication>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <mutex>

using namespace vestrana;

namespace {

// What the worker did and where, written on its thread and read by the test
// once the thread is joined or synced (under the lock all the same).
struct Trace {
    std::mutex mutex;
    QList<int> values;
    QList<QThread *> threads;
    QThread *destroyedOn = nullptr;

    void record(int value)
    {
        std::lock_guard lock(mutex);
        values.append(value);
        threads.append(QThread::currentThread());
    }
};

class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(Trace *trace)
        : m_trace(trace)
    {
    }
    ~Recorder() override
    {
        std::lock_guard lock(m_trace->mutex);
        m_trace->destroyedOn = QThread::currentThread();
    }

    void take(int value, const QString &text)
    {
        if (value == 0)
            QThread::msleep(100); // the rest queue up meanwhile
        m_trace->record(value);
        emit taken(value, text);
    }

signals:
    void taken(int value, const QString &text);

private:
    Trace *m_trace;
};

// Hears the worker's answers: where, and what.
class Owner : public QObject
{
    Q_OBJECT
public:
    QList<int> values;
    QList<QThread *> threads;

    void onTaken(int value, const QString &text)
    {
        values.append(value);
        threads.append(QThread::currentThread());
        QCOMPARE(text, QString::number(value));
    }
};

} // namespace

class TestWorkerThread : public QObject
{
    Q_OBJECT
private slots:
    // Calls run on the worker's own thread in the order they were made, and
    // its answers reach the owner on the owner's thread.
    void callsRunInOrderThereAndAnswersComeBackHere()
    {
        Trace trace;
        Owner owner;
        WorkerThread<Recorder> worker(QStringLiteral("test worker"), QThread::NormalPriority, &trace);
        worker.connect(&Recorder::taken, &owner, &Owner::onTaken);
        for (int i = 0; i < 20; ++i) {
            QString text = QString::number(i);
            worker.call(&Recorder::take, i, text);
            text = QStringLiteral("changed after the call");
        }
        worker.sync();
        {
            std::lock_guard lock(trace.mutex);
            QCOMPARE(trace.values.size(), 20);
            for (int i = 0; i < 20; ++i)
                QCOMPARE(trace.values.at(i), i);
            QVERIFY(!trace.threads.contains(QThread::currentThread()));
            QCOMPARE(QList<QThread *>(20, trace.threads.constFirst()), trace.threads);
        }
        QTRY_COMPARE(owner.values.size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(owner.values.at(i), i);
        QCOMPARE(QList<QThread *>(20, QThread::currentThread()), owner.threads);
    }

    // Stopping runs every call queued before, destroys the worker on its own
    // thread and joins; calls after it do nothing.
    void stopRunsWhatWasQueuedAndDestroysTheWorkerThere()
    {
        Trace trace;
        WorkerThread<Recorder> worker(QStringLiteral("test worker"), QThread::NormalPriority, &trace);
        for (int i = 0; i < 5; ++i)
            worker.call(&Recorder::take, i, QString());
        worker.stop();
        QVERIFY(worker.stopped());
        worker.call(&Recorder::take, 99, QString());
        worker.sync();
        std::lock_guard lock(trace.mutex);
        QCOMPARE(trace.values, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(trace.destroyedOn != nullptr);
        QCOMPARE(trace.destroyedOn, trace.threads.constFirst());
        QVERIFY(trace.destroyedOn != QThread::currentThread());
    }

    // A worker never called never had a thread: it goes where it was made.
    void aWorkerNeverCalledStartsNoThread()
    {
        Trace trace;
        {
            WorkerThread<Recorder> unused(QStringLiteral("test worker"), QThread::NormalPriority, &trace);
        }
        std::lock_guard lock(trace.mutex);
        QCOMPARE(trace.destroyedOn, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)

#include "tst_worker_thread.moc"
