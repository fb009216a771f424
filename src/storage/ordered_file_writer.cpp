#include "storage/ordered_file_writer.h"

#include "storage/atomic_file.h"

namespace vestrana {

OrderedFileWriter::OrderedFileWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_thread = std::thread([this] { run(); });
}

OrderedFileWriter::~OrderedFileWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void OrderedFileWriter::submit(QByteArray contents, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(contents), std::move(done)});
    }
    m_wake.notify_one();
}

void OrderedFileWriter::waitForWrites()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }
    deliver();
}

quint64 OrderedFileWriter::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void OrderedFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything is written
        std::deque<Job> batch = std::exchange(m_queue, {});
        m_busy = true;
        lock.unlock();

        const std::optional<QString> error = writeFileAtomically(m_path, batch.back().contents);

        lock.lock();
        ++m_writes;
        for (Job &job : batch)
            m_results.emplace_back(std::move(job.done), error);
        m_busy = false;
        m_idle.notify_all();
        if (!m_stopping)
            QMetaObject::invokeMethod(this, &OrderedFileWriter::deliver, Qt::QueuedConnection);
    }
}

void OrderedFileWriter::deliver()
{
    std::vector<std::pair<Done, std::optional<QString>>> results;
    {
        std::lock_guard lock(m_mutex);
        results.swap(m_results);
    }
    for (const auto &[done, error] : results) {
        if (done)
            done(error);
    }
}

} // namespace vestrana
