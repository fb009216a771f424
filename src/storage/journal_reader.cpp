/*
 * Reads the session list from a journal file for a process other than the app that writes it. A
 * missing file is reported with its path before any connection exists. Otherwise a read-only
 * connection waits up to 2000 ms for the writer's lock and runs one query. It returns four columns
 * per row, or nothing with the driver's error text.
 */
#include "storage/journal_reader.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vestrana {

std::optional<QList<JournalEntry>> readJournalSessions(const QString &filePath, QString *error)
{
    if (!QFileInfo::exists(filePath)) {
        if (error)
            *error = QStringLiteral("no journal at %1").arg(filePath);
        return std::nullopt;
    }
    const QString connection = QStringLiteral("journal-reader");
    // The database handle lives in the inner block so that it is destroyed before removeDatabase
    // runs, which Qt needs in order to drop the connection while no handle still refers to it.
    std::optional<QList<JournalEntry>> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(filePath);
        // The app may be writing: wait for its lock a little rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT started_utc_ms, utc_offset_s, played_ms, outcome FROM sessions"))) {
                if (error)
                    *error = q.lastError().text();
            } else {
                QList<JournalEntry> entries;
                while (q.next()) {
                    JournalEntry e;
                    e.startedUtcMs = q.value(0).toLongLong();
                    e.utcOffsetSeconds = q.value(1).toInt();
                    // Clamped as in JournalStore::loadAll, so a row with a negative time reads as
                    // 0 ms.
                    e.playedMs = std::max<qint64>(0, q.value(2).toLongLong());
                    e.outcome = outcomeFromKey(q.value(3).toString());
                    entries.append(e);
                }
                result = std::move(entries);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace vestrana
