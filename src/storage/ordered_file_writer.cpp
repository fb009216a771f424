#include "storage/ordered_file_writer.h"

#include "storage/atomic_file.h"

#include <QCoreApplication>

namespace vestrana {

FileReplaceWorker::FileReplaceWorker(QString path)
    : m_path(std::move(path))
{
}

void FileReplaceWorker::write(const QByteArray &contents)
{
    const std::optional<QString> error = writeFileAtomically(m_path, contents);
    emit written(!error, error.value_or(QString()));
}

OrderedFileWriter::OrderedFileWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_worker(QStringLiteral("file writer"), QThread::InheritPriority, std::move(path))
{
    m_worker.connect(&FileReplaceWorker::written, this, &OrderedFileWriter::onWritten);
}

OrderedFileWriter::~OrderedFileWriter()
{
    if (m_next)
        m_worker.call(&FileReplaceWorker::write, *std::exchange(m_next, std::nullopt));
    m_worker.stop();
}

void OrderedFileWriter::submit(QByteArray contents, Done done)
{
    m_next = std::move(contents);
    m_waiting.append(std::move(done));
    if (!m_busy)
        startNext();
}

void OrderedFileWriter::startNext()
{
    m_busy = true;
    m_running = std::exchange(m_waiting, {});
    m_worker.call(&FileReplaceWorker::write, *std::exchange(m_next, std::nullopt));
}

void OrderedFileWriter::onWritten(bool ok, const QString &error)
{
    ++m_writes;
    const QList<Done> finished = std::exchange(m_running, {});
    m_busy = false;
    if (m_next)
        startNext();
    const std::optional<QString> result = ok ? std::nullopt : std::optional<QString>(error);
    for (const Done &done : finished) {
        if (done)
            done(result);
    }
}

void OrderedFileWriter::waitForWrites()
{
    while (m_busy) {
        m_worker.sync();
        // The worker's answer waits in this thread's queue: take it now.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

} // namespace vestrana
