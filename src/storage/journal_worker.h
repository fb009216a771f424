#pragma once

#include "core/journal_entry.h"
#include "storage/journal_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace vestrana {

// The journal's file on a thread of its own (see WorkerThread): it owns the
// store, and so the database connection, which is made, used and closed on
// that thread only. Each request answers with a signal, in request order.
// Sessions being logged are named by the owner's keys; their row ids stay here.
class JournalWorker : public QObject
{
    Q_OBJECT
public:
    JournalWorker(QString filePath, JournalStore::Options options);
    ~JournalWorker() override;

    // Opens the file once; every request after it finds it open.
    void open();
    void begin(qint64 key, const JournalEntry &entry);
    void checkpoint(qint64 key, const JournalEntry &entry);
    void add(const JournalEntry &entry);
    void remove(qint64 id);
    void clear();
    void exportCsv(const QString &path);

signals:
    void opened(const JournalStore::OpenResult &result, const QList<JournalEntry> &entries);
    // id 0: not written, error says why.
    void begun(qint64 key, qint64 id, const QString &error);
    void checkpointFailed(const QString &error);
    void added(bool ok, const JournalEntry &stored, const QString &error);
    void removed(qint64 id, bool ok, const QString &error);
    void cleared(bool ok, const QString &error);
    void exported(const QString &path, bool ok, const vestrana::StorageError &error);

private:
    const QString m_filePath;
    const JournalStore::Options m_options;
    std::unique_ptr<JournalStore> m_store;
    QHash<qint64, qint64> m_rowIdOfKey;
};

} // namespace vestrana
