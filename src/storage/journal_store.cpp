/*
 * Keeps the practice journal in one SQLite file, reached through a Qt connection named once per
 * instance. open() creates the folder and checks integrity, moving a damaged file aside and
 * retrying once on a fresh file. It then sets WAL, migrates the schema and marks entries left open
 * as interrupted, and each failure lowers m_status to ReadOnly or Unavailable. The write methods
 * run only while m_status is Ready, while loadAll also serves ReadOnly. toCsv turns loaded entries
 * into CSV text, and exportCsv reloads them from the file and hands the bytes to
 * writeFileAtomically.
 */
#include "storage/journal_store.h"

#include "storage/atomic_file.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

Q_LOGGING_CATEGORY(lcJournalStore, "JournalStore")

namespace vestrana {

namespace {

// SQLite's primary result codes for a damaged file and for a file that is not a database;
// isCorruption compares against only these two.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// Shared by every store in the process, so each instance draws its own connection name; the atomic
// add keeps two stores built on different threads from drawing the same number.
QAtomicInteger<quint64> connectionCounter;

// The native code is the SQLite result code as text; masking to the low byte maps an extended code
// onto its primary one, so 267 & 0xff gives 11 and counts as corruption. Text that is not a number
// gives false.
bool isCorruption(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == sqliteCorrupt || code == sqliteNotADatabase);
}

// The driver's text with the native code appended in parentheses when there is one, so the logs
// keep the SQLite code.
QString describe(const QSqlError &e)
{
    return e.nativeErrorCode().isEmpty() ? e.text() : e.text() + QStringLiteral(" (") + e.nativeErrorCode() + u')';
}

// Each step takes the file from the version before it; a step and its
// version number commit together.
const QList<QList<const char *>> migrations{
    // 1: the sessions.
    {
        "CREATE TABLE sessions ("
        " id INTEGER PRIMARY KEY,"
        " started_utc_ms INTEGER NOT NULL,"
        " utc_offset_s INTEGER NOT NULL,"
        " formula_kind TEXT NOT NULL,"
        " formula_id TEXT NOT NULL,"
        " formula_name TEXT NOT NULL,"
        " is_male INTEGER NOT NULL,"
        " planned_repetitions INTEGER NOT NULL,"
        " cycle_seconds INTEGER NOT NULL,"
        " bell INTEGER NOT NULL,"
        " music INTEGER NOT NULL,"
        " thanksgiving INTEGER NOT NULL,"
        " repetitions_completed INTEGER NOT NULL,"
        " played_ms INTEGER NOT NULL,"
        " outcome TEXT NOT NULL)",
    },
    // 2: when an entry was last written, and the order the screen reads in.
    {
        "ALTER TABLE sessions ADD COLUMN ended_utc_ms INTEGER NOT NULL DEFAULT 0",
        "UPDATE sessions SET ended_utc_ms = started_utc_ms + played_ms",
        "CREATE INDEX sessions_by_start ON sessions (started_utc_ms)",
    },
};
// migrate runs migrations.at(v) for each v below schemaVersion, so the list needs one step per
// version; this ties the two-step list to version 2.
static_assert(JournalStore::schemaVersion == 2);

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the inner
// quotes: the text a,"b" becomes "a,""b""".
QString csvField(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// ISO 8601 in UTC, ending in Z.
QString isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// The wall-clock time at the stored offset, with that offset appended: with an offset of 3600
// seconds the same instant reads one hour later than the UTC column and ends in +01:00.
QString isoLocal(qint64 ms, int offsetSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds).toString(Qt::ISODate);
}

} // namespace

QString JournalStore::defaultFilePath()
{
    // Under the platform's per-app data folder; open() creates the folder when it is missing.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journal.sqlite");
}

// Only names the connection, and nothing touches the file until open(). A distinct name per
// instance lets several stores, as in tests, coexist in Qt's process-wide connection registry.
JournalStore::JournalStore(QString filePath, Options options)
    : m_path(std::move(filePath))
    , m_options(options)
    , m_connection(QStringLiteral("journal-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

JournalStore::~JournalStore()
{
    closeConnection();
}

// Does nothing when no connection by this name exists, so the destructor, openAndCheck and
// keepAside may call it in any state. database(name, false) fetches the handle without reopening
// it, and that temporary is gone before removeDatabase runs.
void JournalStore::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

JournalStore::Check JournalStore::openAndCheck(QString *error)
{
    closeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        *error = describe(db.lastError());
        return isCorruption(db.lastError()) ? Check::Corrupt : Check::Failed;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        *error = describe(q.lastError());
        return isCorruption(q.lastError()) ? Check::Corrupt : Check::Failed;
    }
    QStringList problems;
    while (q.next())
        problems.append(q.value(0).toString());
    if (problems != QStringList{QStringLiteral("ok")}) {
        *error = QStringLiteral("integrity check: ") + problems.join(QStringLiteral("; "));
        return Check::Corrupt;
    }
    return Check::Ok;
}

bool JournalStore::keepAside(QString *keptAs, QString *error)
{
    // The connection must be gone before the rename so that no open handle keeps using the old
    // file.
    closeConnection();
    // A UTC stamp to the second; a second damaged file within that second gets -2, -3 and so on
    // appended instead of replacing the first.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    QFile file(m_path);
    if (!file.rename(target)) {
        *error = QStringLiteral("cannot move %1 aside: %2").arg(m_path, file.errorString());
        return false;
    }
    // A write-ahead log belongs to the file it was written for, never to a fresh one.
    for (const QString suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // A side file that cannot be moved only logs a warning: the main file is already aside, so
        // the method still reports success.
        if (QFileInfo::exists(m_path + suffix) && !QFile::rename(m_path + suffix, target + suffix))
            qCWarning(lcJournalStore).noquote() << "Failed to move" << m_path + suffix << "aside";
    }
    *keptAs = target;
    return true;
}

// error collects the problems in the order they occur; result carries the final status, any
// kept-aside path and the count of interrupted entries.
JournalStore::OpenResult JournalStore::open()
{
    OpenResult result;
    const QString folder = QFileInfo(m_path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a failure to create it lands
    // here.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot create folder ") + folder;
        qCWarning(lcJournalStore).noquote() << "Failed to open the journal:" << result.error;
        m_status = result.status = Status::Unavailable;
        return result;
    }

    QString error;
    Check check = openAndCheck(&error);
    if (check == Check::Corrupt) {
        qCWarning(lcJournalStore).noquote() << "Damaged journal" << m_path << ":" << error;
        QString moveError;
        if (!keepAside(&result.keptAsidePath, &moveError)) {
            // Never deleted: without a place to move it, the journal rests this run.
            result.error = moveError;
            qCWarning(lcJournalStore).noquote() << "Failed to open the journal:" << moveError;
            m_status = result.status = Status::Unavailable;
            return result;
        }
        qCWarning(lcJournalStore).noquote() << "Damaged journal kept as" << result.keptAsidePath
                                            << "; a new journal starts";
        // After the move no file exists at m_path, so this second pass creates a new, empty
        // database. A damaged result here is not moved aside again but falls through to
        // Unavailable below.
        check = openAndCheck(&error);
    }
    if (check != Check::Ok) {
        result.error = error;
        qCWarning(lcJournalStore).noquote() << "Failed to open the journal:" << error;
        closeConnection();
        m_status = result.status = Status::Unavailable;
        return result;
    }

    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Ready is set first so that each step below can lower it, and each later step tests it.
    m_status = Status::Ready;
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()
        || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("WAL mode: ") + describe(q.lastError());
        m_status = Status::ReadOnly;
    }
    // A commit survives the app being killed; only power loss may cost the last ones.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Waits up to 2000 ms for a lock held by another connection, such as readJournalSessions,
    // before a statement fails as busy.
    q.exec(QStringLiteral("PRAGMA busy_timeout=2000"));
    // Set only when the options ask for it; otherwise SQLite's own page limit stands.
    if (m_options.maxPageCount)
        q.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(*m_options.maxPageCount));

    // A file that is already ReadOnly is never migrated; a failed or refused migration lowers it
    // to ReadOnly as well.
    if (m_status == Status::Ready && !migrate(&error))
        m_status = Status::ReadOnly;

    // No session of this run has begun yet, so any entry still marked Open was left by an earlier
    // run; result.interrupted counts the rows changed, 0 when there were none.
    if (m_status == Status::Ready) {
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("UPDATE sessions SET outcome = :interrupted WHERE outcome = :open"));
        mark.bindValue(QStringLiteral(":interrupted"), outcomeKey(JournalOutcome::Interrupted));
        mark.bindValue(QStringLiteral(":open"), outcomeKey(JournalOutcome::Open));
        if (mark.exec()) {
            result.interrupted = mark.numRowsAffected();
        } else {
            error = QStringLiteral("closing interrupted entries: ") + describe(mark.lastError());
            m_status = Status::ReadOnly;
        }
    }

    // Reached from a WAL, migration or marking failure. loadAll proves that the file can still be
    // read; otherwise the store closes and becomes Unavailable.
    if (m_status == Status::ReadOnly) {
        // Readable entries are still shown; only this run's logging is off.
        QString readError;
        if (!loadAll(&readError)) {
            error += QStringLiteral("; reading: ") + readError;
            m_status = Status::Unavailable;
            closeConnection();
        }
        result.error = error;
        qCWarning(lcJournalStore).noquote() << "Journal not writable, logging is off for this run:" << error;
    }
    result.status = m_status;
    return result;
}

bool JournalStore::migrate(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // user_version is 0 for a file SQLite has just created, so a new journal runs every step.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *error = QStringLiteral("reading the schema version: ") + describe(q.lastError());
        return false;
    }
    const int version = q.value(0).toInt();
    q.finish();
    if (version > schemaVersion) {
        // A newer app's file: read what we understand, change nothing.
        *error = QStringLiteral("schema version %1 is newer than %2").arg(version).arg(schemaVersion);
        return false;
    }
    // For example, a version 1 file runs only migrations.at(1) and ends at 2. A new file at 0 runs
    // steps 1 and 2, each in its own transaction, so a failure in step 2 leaves a complete version
    // 1 file.
    for (int v = version; v < schemaVersion; ++v) {
        if (!db.transaction()) {
            *error = QStringLiteral("migration to %1: ").arg(v + 1) + describe(db.lastError());
            return false;
        }
        bool ok = true;
        for (const char *statement : migrations.at(v)) {
            if (!q.exec(QString::fromLatin1(statement))) {
                ok = false;
                break;
            }
        }
        // PRAGMA takes no bound values; the number is ours.
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1));
        if (!ok || !db.commit()) {
            *error = QStringLiteral("migration to %1: ").arg(v + 1) + describe(ok ? db.lastError() : q.lastError());
            db.rollback();
            return false;
        }
        qCInfo(lcJournalStore) << "Journal schema migrated to version" << v + 1;
    }
    return true;
}

// Every write method asks this first; ReadOnly, Unavailable and Closed all refuse.
bool JournalStore::writable(QString *error) const
{
    if (m_status == Status::Ready)
        return true;
    if (error)
        *error = QStringLiteral("journal is not writable");
    return false;
}

std::optional<QList<JournalEntry>> JournalStore::loadAll(QString *error)
{
    // ReadOnly still reads, so a file that could not be migrated still shows its entries.
    if (m_status != Status::Ready && m_status != Status::ReadOnly) {
        if (error)
            *error = QStringLiteral("journal is not open");
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Version 1 files have no end column; they are only read when they could not be migrated.
    const bool hasEnd = q.exec(QStringLiteral("SELECT ended_utc_ms FROM sessions LIMIT 0"));
    // Entries with the same start come out in id order.
    const QString sql = QStringLiteral(
        "SELECT id, started_utc_ms, utc_offset_s, formula_kind, formula_id, formula_name, is_male,"
        " planned_repetitions, cycle_seconds, bell, music, thanksgiving, repetitions_completed, played_ms,"
        " outcome, %1 FROM sessions ORDER BY started_utc_ms, id")
        .arg(hasEnd ? QStringLiteral("ended_utc_ms") : QStringLiteral("started_utc_ms + played_ms"));
    if (!q.exec(sql)) {
        if (error)
            *error = describe(q.lastError());
        return std::nullopt;
    }
    QList<JournalEntry> entries;
    while (q.next()) {
        JournalEntry e;
        e.id = q.value(0).toLongLong();
        e.startedUtcMs = q.value(1).toLongLong();
        e.utcOffsetSeconds = q.value(2).toInt();
        e.formulaKind = formulaKindFromKey(q.value(3).toString());
        e.formulaId = q.value(4).toString();
        e.formulaName = q.value(5).toString();
        e.isMale = q.value(6).toBool();
        e.plannedRepetitions = q.value(7).toInt();
        e.cycleSeconds = q.value(8).toInt();
        e.bellEnabled = q.value(9).toBool();
        e.musicEnabled = q.value(10).toBool();
        e.thanksgivingEnabled = q.value(11).toBool();
        e.repetitionsCompleted = q.value(12).toInt();
        // A damaged or hand-edited row never yields a negative time.
        e.playedMs = std::max<qint64>(0, q.value(13).toLongLong());
        // The outcome and the formula kind are stored as key text and mapped back through the
        // core's key functions.
        e.outcome = outcomeFromKey(q.value(14).toString());
        e.endedUtcMs = q.value(15).toLongLong();
        entries.append(std::move(e));
    }
    return entries;
}

// Returns 0 both when writes are off and when the statement fails. The id column is not bound, so
// SQLite assigns it, counting from 1 upward.
qint64 JournalStore::insert(const JournalEntry &e, QString *error)
{
    if (!writable(error))
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral(
        "INSERT INTO sessions (started_utc_ms, utc_offset_s, formula_kind, formula_id, formula_name, is_male,"
        " planned_repetitions, cycle_seconds, bell, music, thanksgiving, repetitions_completed, played_ms, outcome,"
        " ended_utc_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(e.startedUtcMs);
    q.addBindValue(e.utcOffsetSeconds);
    q.addBindValue(formulaKindKey(e.formulaKind));
    // NOT NULL columns: an absent text is stored empty.
    q.addBindValue(e.formulaId.isNull() ? QStringLiteral("") : e.formulaId);
    q.addBindValue(e.formulaName.isNull() ? QStringLiteral("") : e.formulaName);
    q.addBindValue(e.isMale);
    q.addBindValue(e.plannedRepetitions);
    q.addBindValue(e.cycleSeconds);
    q.addBindValue(e.bellEnabled);
    q.addBindValue(e.musicEnabled);
    q.addBindValue(e.thanksgivingEnabled);
    q.addBindValue(e.repetitionsCompleted);
    q.addBindValue(e.playedMs);
    q.addBindValue(outcomeKey(e.outcome));
    // The addBindValue calls must follow the column list in the statement, ending with
    // ended_utc_ms.
    q.addBindValue(e.endedUtcMs);
    if (!q.exec()) {
        if (error)
            *error = describe(q.lastError());
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// Each insert runs inside this one transaction, so a failing entry rolls back every row inserted
// before it; each entry's id comes from its own row's lastInsertId.
bool JournalStore::insertAll(QList<JournalEntry> &entries, QString *error)
{
    if (!writable(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        if (error)
            *error = describe(db.lastError());
        return false;
    }
    for (JournalEntry &e : entries) {
        // insert fills in error itself; an id of 0 stops the loop and undoes the rows already
        // inserted.
        e.id = insert(e, error);
        if (e.id == 0) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        if (error)
            *error = describe(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// Changes only the progress columns and the outcome; the start, the formula and the settings of a
// row stay as inserted.
bool JournalStore::update(const JournalEntry &e, QString *error)
{
    if (!writable(error))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE sessions SET repetitions_completed = ?, played_ms = ?, ended_utc_ms = ?,"
                             " outcome = ? WHERE id = ?"));
    q.addBindValue(e.repetitionsCompleted);
    q.addBindValue(e.playedMs);
    q.addBindValue(e.endedUtcMs);
    q.addBindValue(outcomeKey(e.outcome));
    q.addBindValue(e.id);
    if (!q.exec()) {
        if (error)
            *error = describe(q.lastError());
        return false;
    }
    // An entry that is not there was not updated.
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("no session with id %1").arg(e.id);
        return false;
    }
    return true;
}

// Unlike update, an id that matches no row still returns true, since the count of affected rows is
// not checked.
bool JournalStore::remove(qint64 id, QString *error)
{
    if (!writable(error))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM sessions WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = describe(q.lastError());
        return false;
    }
    return true;
}

// Empties the table but keeps its schema, its index and the file's user_version.
bool JournalStore::clear(QString *error)
{
    if (!writable(error))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("DELETE FROM sessions"))) {
        if (error)
            *error = describe(q.lastError());
        return false;
    }
    return true;
}

// Line ends are CRLF, as RFC 4180 asks. Only the two formula fields can hold free text, so only
// they pass through csvField; the other fields are numbers or fixed keys.
QByteArray JournalStore::toCsv(const QList<JournalEntry> &entries)
{
    QString out = QStringLiteral(
        "id,start_local,start_utc,end_utc,formula_kind,formula_id,formula_name,gender,planned_repetitions,"
        "cycle_seconds,gong,music,thanksgiving,repetitions_completed,played_seconds,outcome\r\n");
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const JournalEntry &e : entries) {
        // The end is never earlier than the start, so an entry with ended_utc_ms 0 exports its
        // start as its end. Time played is in seconds to one decimal: 12345 ms gives 12.3.
        const QStringList row{
            QString::number(e.id),
            isoLocal(e.startedUtcMs, e.utcOffsetSeconds),
            isoUtc(e.startedUtcMs),
            isoUtc(std::max(e.endedUtcMs, e.startedUtcMs)),
            formulaKindKey(e.formulaKind),
            csvField(e.formulaId),
            csvField(e.formulaName),
            e.isMale ? QStringLiteral("male") : QStringLiteral("female"),
            QString::number(e.plannedRepetitions),
            QString::number(e.cycleSeconds),
            flag(e.bellEnabled),
            flag(e.musicEnabled),
            flag(e.thanksgivingEnabled),
            QString::number(e.repetitionsCompleted),
            QString::number(e.playedMs / 1000.0, 'f', 1),
            outcomeKey(e.outcome),
        };
        out += row.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// Reads the entries from the file again instead of taking them from the caller, and also works in
// ReadOnly, so a journal with writes off can still be exported.
bool JournalStore::exportCsv(const QString &path, StorageError *error)
{
    QString readError;
    // A store that is Closed or Unavailable fails here, with the cause Other.
    const auto entries = loadAll(&readError);
    if (!entries) {
        if (error)
            *error = {StorageCause::Other, readError};
        return false;
    }
    // The chosen folder must exist: an export never creates folders of its own.
    if (!QFileInfo(path).absoluteDir().exists()) {
        if (error)
            *error = {StorageCause::MissingFolder, QStringLiteral("no folder %1").arg(QFileInfo(path).absolutePath())};
        return false;
    }
    // A full disk must never leave a short file behind that looks like an export.
    if (const auto failure = writeFileAtomically(path, toCsv(*entries))) {
        if (error)
            *error = *failure;
        return false;
    }
    return true;
}

} // namespace vestrana
