/*
 * Runs a JournalStore for callers on another thread, creating it lazily so that it lives on the
 * worker's thread. Every request calls open() first, so the first request of any kind opens the
 * store and emits opened with the entries that can be read. begin records the row id each caller
 * key received, and checkpoint and remove consult and prune that map.
 */
#include "storage/journal_worker.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJournalWorker, "JournalWorker")

namespace vestrana {

JournalWorker::JournalWorker(QString filePath, JournalStore::Options options)
    : m_filePath(std::move(filePath))
    , m_options(options)
{
}

JournalWorker::~JournalWorker() = default;

void JournalWorker::open()
{
    // The store's existence marks the file as opened, so opened is emitted once, by whichever
    // request comes first.
    if (m_store)
        return;
    m_store = std::make_unique<JournalStore>(m_filePath, m_options);
    const JournalStore::OpenResult result = m_store->open();
    QString error;
    const auto entries = m_store->loadAll(&error);
    // An Unavailable store has already logged why, so only other read failures warn here.
    if (!entries && result.status != JournalStore::Status::Unavailable)
        qCWarning(lcJournalWorker).noquote() << "Failed to read the journal:" << error;
    emit opened(result, entries.value_or(QList<JournalEntry>{}));
}

void JournalWorker::begin(qint64 key, const JournalEntry &entry)
{
    open();
    QString error;
    const qint64 id = m_store->insert(entry, &error);
    // Only a written row is mapped, so later checkpoints for a key with no row are dropped.
    if (id != 0)
        m_rowIdOfKey.insert(key, id);
    emit begun(key, id, error);
}

void JournalWorker::checkpoint(qint64 key, const JournalEntry &entry)
{
    open();
    const auto row = m_rowIdOfKey.constFind(key);
    if (row == m_rowIdOfKey.cend())
        return; // its insert failed and was reported, or the user deleted it
    JournalEntry stored = entry;
    stored.id = *row;
    QString error;
    if (!m_store->update(stored, &error))
        emit checkpointFailed(error);
}

void JournalWorker::add(const JournalEntry &entry)
{
    open();
    // insertAll writes the new id into this copy, so added carries the stored entry with its id.
    QList<JournalEntry> one{entry};
    QString error;
    const bool ok = m_store->insertAll(one, &error);
    emit added(ok, one.constFirst(), error);
}

void JournalWorker::remove(qint64 id)
{
    open();
    QString error;
    const bool ok = m_store->remove(id, &error);
    // A session still running keeps its place no longer: its checkpoints have no row to update.
    if (ok)
        m_rowIdOfKey.removeIf([id](const auto &row) { return row.value() == id; });
    emit removed(id, ok, error);
}

void JournalWorker::clear()
{
    open();
    QString error;
    const bool ok = m_store->clear(&error);
    if (ok)
        m_rowIdOfKey.clear();
    emit cleared(ok, error);
}

void JournalWorker::exportCsv(const QString &path)
{
    open();
    StorageError error;
    const bool ok = m_store->exportCsv(path, &error);
    emit exported(path, ok, error);
}

} // namespace vestrana
