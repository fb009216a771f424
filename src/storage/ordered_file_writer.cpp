/*
 * Runs each atomic file replacement on a worker thread and merges submissions that arrive while
 * one is running. submit keeps only the newest waiting contents in m_next but adds every
 * completion to m_waiting. startNext moves that batch to m_running and hands the contents over.
 * onWritten runs on the owning thread, counts the write, starts any waiting contents, and only
 * then runs the finished batch, all with the one result.
 */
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
    emit written(writeFileAtomically(m_path, contents));
}

OrderedFileWriter::OrderedFileWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_worker(QStringLiteral("file writer"), QThread::InheritPriority, std::move(path))
{
    m_worker.connect(&FileReplaceWorker::written, this, &OrderedFileWriter::onWritten);
}

OrderedFileWriter::~OrderedFileWriter()
{
    // Waiting contents are handed to the worker before stop, so the newest contents are still
    // written; the completions in m_waiting never run.
    if (m_next)
        m_worker.call(&FileReplaceWorker::write, *std::exchange(m_next, std::nullopt));
    m_worker.stop();
}

void OrderedFileWriter::submit(QByteArray contents, Done done)
{
    // This replaces any contents already waiting. Given A running, then B and C, only C is written
    // next, and B's and C's completions both receive C's result.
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

void OrderedFileWriter::onWritten(const std::optional<StorageError> &error)
{
    ++m_writes;
    // Taking the list by exchange lets a completion call submit without touching the list being
    // iterated.
    const QList<Done> finished = std::exchange(m_running, {});
    m_busy = false;
    if (m_next)
        startNext();
    for (const Done &done : finished) {
        if (done)
            done(error);
    }
}

void OrderedFileWriter::waitForWrites()
{
    // The loop repeats because delivering onWritten may start another write when contents were
    // waiting.
    while (m_busy) {
        m_worker.sync();
        // The worker's answer waits in this thread's queue: take it now.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

} // namespace vestrana
