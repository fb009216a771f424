#pragma once

#include "core/storage_error.h"
#include "core/worker_thread.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vestrana {

// Replaces one file with each contents it is given, atomically (see
// writeFileAtomically), on the thread it lives on.
class FileReplaceWorker : public QObject
{
    Q_OBJECT
public:
    explicit FileReplaceWorker(QString path);

    void write(const QByteArray &contents);

signals:
    void written(const std::optional<vestrana::StorageError> &error);

private:
    const QString m_path;
};

// Writes successive contents of one file on its own thread, in the order they
// were submitted, each atomically, so a slow disk never holds up the thread
// that submits. Contents submitted while a write is running wait here, and
// only the newest of them is written next: the file only ever holds whole
// contents, older or newer. Completions run on the thread that owns this
// object, in submission order.
class OrderedFileWriter : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<StorageError> &error)>;

    explicit OrderedFileWriter(QString path, QObject *parent = nullptr);
    // Writes what is still waiting, then stops; completions not yet run are dropped.
    ~OrderedFileWriter() override;

    void submit(QByteArray contents, Done done);
    // Blocks until everything submitted is on disk, then runs the completions.
    void waitForWrites();

    // How many times the file was replaced (or a replacement failed), as far
    // as the completions run so far tell.
    quint64 writeCount() const { return m_writes; }

private:
    void startNext();
    void onWritten(const std::optional<StorageError> &error);

    WorkerThread<FileReplaceWorker> m_worker;
    // The write the worker is doing, and what waits for it to finish.
    bool m_busy = false;
    QList<Done> m_running;
    std::optional<QByteArray> m_next;
    QList<Done> m_waiting;
    quint64 m_writes = 0;
};

} // namespace vestrana
