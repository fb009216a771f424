#pragma once

#include "core/journal_entry.h"
#include "core/storage_error.h"

#include <QList>
#include <QString>
#include <optional>

namespace vestrana {

// The practice journal's SQLite file: one table of sessions, WAL, a schema
// version in PRAGMA user_version with forward migrations. Synchronous; the
// app keeps one on a worker thread, tests call it directly. Every value is
// bound, never spliced into SQL text.
class JournalStore
{
public:
    enum class Status {
        Closed,
        Ready,       // reads and writes
        ReadOnly,    // entries readable, nothing is written this run
        Unavailable, // nothing readable or writable this run
    };

    struct Options {
        // A cap on the file's pages: lets a test meet a full disk for real.
        std::optional<int> maxPageCount;
    };

    struct OpenResult {
        Status status = Status::Unavailable;
        // Where a damaged file was moved, when it was.
        QString keptAsidePath;
        // Entries left open by a run that ended without a stop.
        int interrupted = 0;
        QString error;
    };

    static constexpr int schemaVersion = 2;
    static QString defaultFilePath();

    explicit JournalStore(QString filePath, Options options = {});
    ~JournalStore();
    JournalStore(const JournalStore &) = delete;
    JournalStore &operator=(const JournalStore &) = delete;

    // Opens (creating, checking, migrating) and closes every entry left open.
    OpenResult open();
    Status status() const { return m_status; }
    QString filePath() const { return m_path; }

    // Oldest first; nothing when the file cannot be read.
    std::optional<QList<JournalEntry>> loadAll(QString *error = nullptr);

    // The new entry's id, or 0 with the error set.
    qint64 insert(const JournalEntry &entry, QString *error = nullptr);
    // Many entries in one transaction: all or none. Sets their ids.
    bool insertAll(QList<JournalEntry> &entries, QString *error = nullptr);
    // Progress and outcome of an existing entry.
    bool update(const JournalEntry &entry, QString *error = nullptr);
    bool remove(qint64 id, QString *error = nullptr);
    bool clear(QString *error = nullptr);
    // Writes every entry as CSV to path, replacing it only when complete.
    bool exportCsv(const QString &path, StorageError *error = nullptr);

    // UTF-8 CSV, a header row and one row per entry (RFC 4180 quoting).
    static QByteArray toCsv(const QList<JournalEntry> &entries);

private:
    enum class Check { Ok, Corrupt, Failed };
    Check openAndCheck(QString *error);
    bool migrate(QString *error);
    bool keepAside(QString *keptAs, QString *error);
    void closeConnection();
    bool writable(QString *error) const;

    QString m_path;
    Options m_options;
    QString m_connection;
    Status m_status = Status::Closed;
};

} // namespace vestrana
