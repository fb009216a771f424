/*
 * Tests the journal's SQLite storage against real files in a temporary folder. It covers creation
 * in WAL mode at the current schema version, entry round trips, migration from version 1,
 * read-only handling of a newer schema, setting damaged files aside, recovery after a crash,
 * unwritable and uncreatable folders, and CSV export. Two tests go through Journal, the layer over
 * JournalStore that takes a preferences store. They show that requested writes land without a
 * flush, and that a full disk turns logging off. init wipes the folder before every test function,
 * and the helpers open Qt SQL connections of their own, so what they see is the file itself.
 */
#include "journal/journal.h"
#include "storage/journal_store.h"
#include "fake_preferences_store.h"
#include "log_capture.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vestrana;

namespace {

// Builds an ordinary entry: one minute long, offset +2 h, 3 of 7 repetitions and 240000 ms played.
// Tests change only the fields they check.
JournalEntry sample(qint64 startedUtcMs, JournalOutcome outcome = JournalOutcome::Completed)
{
    JournalEntry e;
    e.startedUtcMs = startedUtcMs;
    e.endedUtcMs = startedUtcMs + 60000;
    e.utcOffsetSeconds = 7200;
    e.formulaKind = JournalFormulaKind::BuiltIn;
    e.formulaId = QStringLiteral("autobinecuvantare");
    e.formulaName = QStringLiteral("Autobinecuvântare");
    e.plannedRepetitions = 7;
    e.cycleSeconds = 60;
    e.bellEnabled = true;
    e.repetitionsCompleted = 3;
    e.playedMs = 240000;
    e.outcome = outcome;
    return e;
}

// Reads the file through a connection of its own, as the sqlite3 tool would.
QVariant pragma(const QString &path, const QString &name)
{
    const QString connection = QStringLiteral("probe");
    QVariant value;
    {
        // The handle lives in its own block so that it is gone before removeDatabase. Qt warns
        // when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA ") + name) && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return value;
}

bool execAll(const QString &path, const QStringList &statements)
{
    const QString connection = QStringLiteral("fixture");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // A failed open leaves ok false, so no statement runs.
        ok = db.open();
        QSqlQuery q(db);
        // Once one statement fails, the short-circuit skips the rest and the result stays false.
        for (const QString &s : statements)
            ok = ok && q.exec(s);
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The journal's SQLite file, against real files.
class TestJournalStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set by init. Its data folder does not exist when a test starts, so the store must create it.
    QString path;

private slots:
    // QTest calls init before each test function. Removing and recreating the folder gives every
    // function an empty tree, while the QTemporaryDir lives for the whole class.
    void init()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("data/journal.sqlite"));
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void freshFileIsCreatedInWalAtTheCurrentVersion()
    {
        {
            // Scoped so that the store closes before the probes open the file on their own
            // connections.
            JournalStore store(path);
            const auto result = store.open();
            QCOMPARE(result.status, JournalStore::Status::Ready);
            QVERIFY(result.keptAsidePath.isEmpty());
            QCOMPARE(store.loadAll()->size(), 0);
        }
        // user_version carries the schema version, and WAL mode is recorded in the file itself, so
        // a separate connection sees both.
        QCOMPARE(pragma(path, QStringLiteral("user_version")).toInt(), JournalStore::schemaVersion);
        QCOMPARE(pragma(path, QStringLiteral("journal_mode")).toString(), QStringLiteral("wal"));
        // integrity_check returns the single row ok for a sound file.
        QCOMPARE(pragma(path, QStringLiteral("integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Text is bound, never spliced: quotes and SQL in a recording's name come back as typed.
    void entriesRoundTripAndUpdate()
    {
        JournalStore store(path);
        QCOMPARE(store.open().status, JournalStore::Status::Ready);
        JournalEntry a = sample(1'765'000'000'000);
        a.formulaKind = JournalFormulaKind::Recording;
        // The name holds quotes, a closing parenthesis and a DROP statement. Any splicing would
        // break the insert or the table.
        a.formulaName = QStringLiteral("Mama's \"rugă\"'); DROP TABLE sessions; --");
        a.isMale = false;
        a.musicEnabled = false;
        a.thanksgivingEnabled = true;
        // b starts earlier than a, so loading by start time puts b first even though it was
        // inserted second.
        JournalEntry b = sample(1'764'000'000'000, JournalOutcome::Open);
        b.formulaKind = JournalFormulaKind::MusicOnly;
        // Music-only entries are stored with no formula id and no formula name.
        b.formulaId.clear();
        b.formulaName.clear();
        a.id = store.insert(a);
        b.id = store.insert(b);
        QVERIFY(a.id > 0 && b.id > 0 && a.id != b.id);

        b.repetitionsCompleted = 5;
        b.playedMs = 301'500;
        b.endedUtcMs += 1000;
        b.outcome = JournalOutcome::Stopped;
        // Moves b from Open to Stopped with new progress. The update finds the row by b's id.
        QVERIFY(store.update(b));
        b.formulaName = QString(); // stored empty, read back empty
        const auto loaded = store.loadAll();
        QVERIFY(loaded);
        // Oldest first.
        QCOMPARE(*loaded, (QList<JournalEntry>{b, a}));

        QVERIFY(store.remove(a.id));
        QCOMPARE(store.loadAll()->size(), 1);
        // An update of an entry that is gone reports it.
        QString error;
        // a was removed, so the update touches no row and must fail, naming a's id in the message.
        QVERIFY(!store.update(a, &error));
        QVERIFY(error.contains(QString::number(a.id)));
        // clear removes every entry and leaves the store usable.
        QVERIFY(store.clear());
        QCOMPARE(store.loadAll()->size(), 0);
    }

    void versionOneFileIsMigratedKeepingItsRows()
    {
        // init leaves no data folder, and this test writes the file directly.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Builds a version 1 file by hand. Its sessions table has no end-time column, and one of
        // its rows is still open.
        QVERIFY(execAll(path, {
            QStringLiteral("CREATE TABLE sessions (id INTEGER PRIMARY KEY, started_utc_ms INTEGER NOT NULL,"
                           " utc_offset_s INTEGER NOT NULL, formula_kind TEXT NOT NULL, formula_id TEXT NOT NULL,"
                           " formula_name TEXT NOT NULL, is_male INTEGER NOT NULL,"
                           " planned_repetitions INTEGER NOT NULL, cycle_seconds INTEGER NOT NULL,"
                           " bell INTEGER NOT NULL, music INTEGER NOT NULL, thanksgiving INTEGER NOT NULL,"
                           " repetitions_completed INTEGER NOT NULL, played_ms INTEGER NOT NULL,"
                           " outcome TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO sessions VALUES (7, 1765000000000, 7200, 'builtin', 'x', 'Formula X', 1,"
                           " 3, 90, 1, 1, 0, 2, 200000, 'stopped')"),
            QStringLiteral("INSERT INTO sessions VALUES (8, 1765100000000, 7200, 'music', '', '', 0,"
                           " 1, 45, 0, 1, 0, 0, 12000, 'open')"),
            QStringLiteral("PRAGMA user_version=1"),
        }));

        JournalStore store(path);
        const auto result = store.open();
        QCOMPARE(result.status, JournalStore::Status::Ready);
        // The row left open in version 1 is counted as interrupted during open.
        QCOMPARE(result.interrupted, 1);
        const auto loaded = store.loadAll();
        QCOMPARE(loaded->size(), 2);
        const JournalEntry &first = loaded->at(0);
        QCOMPARE(first.id, 7);
        QCOMPARE(first.formulaName, QStringLiteral("Formula X"));
        // The missing end time is filled from start plus played time: 1765000000000 + 200000.
        QCOMPARE(first.endedUtcMs, 1765000000000 + 200000);
        QCOMPARE(first.outcome, JournalOutcome::Stopped);
        QCOMPARE(loaded->at(1).outcome, JournalOutcome::Interrupted);
        QCOMPARE(pragma(path, QStringLiteral("user_version")).toInt(), JournalStore::schemaVersion);
        // And the migrated file takes new entries.
        QVERIFY(store.insert(sample(1765200000000)) > 0);
    }

    // A newer app's file is read, never rewritten.
    void newerSchemaIsReadButLeftAlone()
    {
        {
            JournalStore store(path);
            QCOMPARE(store.open().status, JournalStore::Status::Ready);
            QVERIFY(store.insert(sample(1765000000000)) > 0);
        }
        // Stamps the file with a version above the app's own, as a newer app would leave it.
        QVERIFY(execAll(path, {QStringLiteral("PRAGMA user_version=99")}));

        test::LogCapture log;
        JournalStore store(path);
        // The file is readable but not writable: entries load, insert returns 0 for its failure,
        // and the version stays as it was.
        QCOMPARE(store.open().status, JournalStore::Status::ReadOnly);
        QCOMPARE(store.loadAll()->size(), 1);
        QCOMPARE(store.insert(sample(1765100000000)), 0);
        // The captured lines tagged JournalStore must include a notice.
        QVERIFY(!log.lines(QStringLiteral("JournalStore")).isEmpty());
        QCOMPARE(pragma(path, QStringLiteral("user_version")).toInt(), 99);
    }

    void damagedFileIsKeptAsideAndAFreshJournalStarts_data()
    {
        QTest::addColumn<QByteArray>("damage"); // "garbage" or "pages"
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("damaged pages") << QByteArray("pages");
    }
    void damagedFileIsKeptAsideAndAFreshJournalStarts()
    {
        QFETCH(QByteArray, damage);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Plain text repeated 200 times, which SQLite cannot open as a database.
        if (damage == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is no database, just text typed by hand\n").repeated(200));
        } else {
            {
                // 400 entries spread the table over many pages, so the overwrite below lands on
                // its data.
                JournalStore store(path);
                QCOMPARE(store.open().status, JournalStore::Status::Ready);
                QList<JournalEntry> many;
                for (int i = 0; i < 400; ++i)
                    many.append(sample(1765000000000 + i * 1000));
                QVERIFY(store.insertAll(many));
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file must be big enough to leave bytes between offset 4196 and the last 100
            // bytes.
            QVERIFY(f.size() > 8192);
            // Scribble over the table's pages, leaving the header intact.
            f.seek(4096 + 100);
            // Writes a filler byte from offset 4196 up to 100 bytes before the end. For a
            // 20000-byte file that is 20000 − 4096 − 200 = 15704 bytes.
            f.write(QByteArray(f.size() - 4096 - 200, '\x5a'));
        }
        // Kept to prove that the damaged file is set aside byte for byte, not repaired.
        const QByteArray original = readAll(path);

        test::LogCapture log;
        JournalStore store(path);
        const auto result = store.open();
        QCOMPARE(result.status, JournalStore::Status::Ready);
        QVERIFY(!result.keptAsidePath.isEmpty());
        // The set-aside copy sits next to the journal, with .corrupt- after its name.
        QVERIFY(result.keptAsidePath.startsWith(path + QStringLiteral(".corrupt-")));
        QCOMPARE(readAll(result.keptAsidePath), original);
        QCOMPARE(store.loadAll()->size(), 0);
        // The fresh journal takes writes at once.
        QVERIFY(store.insert(sample(1765000000000)) > 0);
        const QStringList lines = log.lines(QStringLiteral("JournalStore"));
        // On failure, QVERIFY2 prints the captured log.
        QVERIFY2(lines.join(u'\n').contains(result.keptAsidePath), qPrintable(lines.join(u'\n')));
    }

    // A crash between checkpoints: the entry holds its last saved progress and
    // the next start marks it interrupted.
    void entryLeftOpenByACrashIsMarkedInterrupted()
    {
        // The store runs in a child process so that it can die mid-session without closing
        // anything.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            JournalStore store(path);
            // Exit code 2 marks a failed open. The parent then sees a normal exit and fails its
            // signal check.
            if (store.open().status != JournalStore::Status::Ready)
                _exit(2);
            JournalEntry e = sample(1765000000000, JournalOutcome::Open);
            e.repetitionsCompleted = 0;
            e.playedMs = 0;
            e.id = store.insert(e);
            e.playedMs = 30000;
            e.repetitionsCompleted = 1;
            store.update(e); // the last checkpoint
            // Killed here: no close, no destructors.
            ::kill(getpid(), SIGKILL);
            // Reached only if the kill did not take effect. _exit skips the test framework's exit
            // handlers in the child.
            _exit(3);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must have died by SIGKILL, so any other path through it is caught here.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        JournalStore store(path);
        const auto result = store.open();
        QCOMPARE(result.status, JournalStore::Status::Ready);
        // The open entry left by the killed child is found and marked interrupted during open.
        QCOMPARE(result.interrupted, 1);
        const auto loaded = store.loadAll();
        QCOMPARE(loaded->size(), 1);
        QCOMPARE(loaded->at(0).outcome, JournalOutcome::Interrupted);
        // Progress from the last update survives: 30000 ms and 1 repetition.
        QCOMPARE(loaded->at(0).playedMs, 30000);
        QCOMPARE(loaded->at(0).repetitionsCompleted, 1);
    }

    // Nothing can be written in a read-only folder: the file stays as it was
    // and nothing is logged this run. Root ignores permissions, so as root the
    // check runs with another effective user.
    void readOnlyFolderDisablesWriting()
    {
        {
            JournalStore store(path);
            QCOMPARE(store.open().status, JournalStore::Status::Ready);
            QVERIFY(store.insert(sample(1765000000000)) > 0);
        }
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray before = readAll(path);
        // Other users keep read and search rights, so another effective user can still reach and
        // read the file. Write rights are removed from the folders and the file alike.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        // seteuid back to 0 succeeds only because the real user stays root.
        const bool root = geteuid() == 0;
        if (root)
            QCOMPARE(seteuid(65534), 0);

        JournalStore::Status status;
        qint64 inserted = -1;
        {
            test::LogCapture log;
            JournalStore store(path);
            status = store.open().status;
            inserted = store.insert(sample(1765100000000));
            QVERIFY(!log.lines(QStringLiteral("JournalStore")).isEmpty());
        }
        if (root)
            QCOMPARE(seteuid(0), 0);
        // Rights are restored before any check below can end the function, so QTemporaryDir can
        // still delete the tree.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Either outcome is accepted: a read-only store or no store at all.
        QVERIFY(status == JournalStore::Status::ReadOnly || status == JournalStore::Status::Unavailable);
        QCOMPARE(inserted, 0);
        QCOMPARE(readAll(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".corrupt-")));
        // The folder holds only the journal, with no WAL, shared-memory or set-aside file beside
        // it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("journal.sqlite")});
    }

    void folderThatCannotBeCreatedLeavesTheJournalUnavailable()
    {
        // A plain file named data occupies the folder's path, so the store cannot create its
        // folder.
        QFile blocker(dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        test::LogCapture log;
        JournalStore store(path);
        QCOMPARE(store.open().status, JournalStore::Status::Unavailable);
        // loadAll yields nothing at all, which differs from a list of zero entries.
        QVERIFY(!store.loadAll());
        QCOMPARE(store.insert(sample(1765000000000)), 0);
        QVERIFY(!log.lines(QStringLiteral("JournalStore")).isEmpty());
    }

    // Whatever was asked of the journal reaches the file before it goes, with
    // no flush: a session logged and brought to its end, an added entry, and
    // an open entry read back as interrupted on the next run.
    void writesAskedBeforeTheJournalGoesLand()
    {
        // Journal takes a preferences store, so a fake one is passed.
        test::FakePreferencesStore prefs;
        JournalEntry logged = sample(1765000000000, JournalOutcome::Open);
        JournalEntry added = sample(1765000100000);
        JournalEntry open = sample(1765000200000, JournalOutcome::Open);
        {
            // Scoped so that the Journal is destroyed right after the last request, with no flush
            // in between.
            Journal journal(path, &prefs);
            const Journal::Handle h = journal.begin(logged);
            // begin returns a handle that tests true once logging has started.
            QVERIFY(h);
            for (int reps = 1; reps <= 7; ++reps) {
                logged.repetitionsCompleted = reps;
                // Seven checkpoints, each with one more repetition. Only the last one must reach
                // the file.
                journal.checkpoint(h, logged);
            }
            logged.outcome = JournalOutcome::Completed;
            journal.checkpoint(h, logged);
            journal.add(added);
            // This entry is left open when the Journal goes, so the next open marks it
            // interrupted.
            QVERIFY(journal.begin(open));
        }
        JournalStore reopened(path);
        const JournalStore::OpenResult opened = reopened.open();
        QCOMPARE(opened.status, JournalStore::Status::Ready);
        QCOMPARE(opened.interrupted, 1);
        const auto stored = reopened.loadAll();
        QVERIFY(stored);
        // Entries come back in start order: logged, added, then open, each 100000 ms apart.
        QCOMPARE(stored->size(), 3);
        QCOMPARE(stored->at(0).outcome, JournalOutcome::Completed);
        QCOMPARE(stored->at(0).repetitionsCompleted, 7);
        QCOMPARE(stored->at(1).startedUtcMs, added.startedUtcMs);
        QCOMPARE(stored->at(2).outcome, JournalOutcome::Interrupted);
    }

    // A full disk turns logging off for the run; what was written stays.
    void fullDiskTurnsLoggingOff()
    {
        test::FakePreferencesStore prefs;
        test::LogCapture log;
        // An 8-page cap lets the file fill within a few entries.
        Journal journal(path, &prefs, JournalStore::Options{.maxPageCount = 8});
        journal.flush();
        QVERIFY(journal.writable());
        int begun = 0;
        // The bound of 2000 stops the loop if the file never fills, and the message below then
        // names the cause.
        while (journal.logging() && begun < 2000) {
            JournalEntry e = sample(1765000000000 + begun * 1000, JournalOutcome::Open);
            // Names of 200 characters fill the pages faster.
            e.formulaName = QString(200, u'x');
            const Journal::Handle h = journal.begin(e);
            QVERIFY(h);
            ++begun;
            // Flushing after each begin makes the write happen now, so logging() reflects its
            // outcome on the next pass.
            journal.flush();
        }
        QVERIFY2(!journal.logging(), "the capped file never filled up");
        // Once logging is off, begin refuses for the rest of the run.
        QVERIFY(!journal.begin(sample(1766000000000, JournalOutcome::Open)));
        QVERIFY(log.lines(QStringLiteral("Journal")).join(u'\n').contains(QStringLiteral("logging is off")));

        JournalStore reopened(path);
        QCOMPARE(reopened.open().status, JournalStore::Status::Ready);
        const qsizetype kept = reopened.loadAll()->size();
        // Some entries landed, but fewer than were begun, so at least one entry whose begin
        // returned a handle never reached the file.
        QVERIFY(kept > 0 && kept < begun);
    }

    void csvQuotesFieldsAndWritesIsoTimes()
    {
        JournalEntry a = sample(1'765'897'320'000); // 2025-12-16T15:02:00Z
        a.id = 1;
        // An offset of +7200 s prints the local start as 17:02+02:00.
        a.utcOffsetSeconds = 7200;
        // 250000 ms later is 15:06:10Z.
        a.endedUtcMs = a.startedUtcMs + 250'000;
        a.formulaKind = JournalFormulaKind::Recording;
        a.formulaId = QStringLiteral("recording_1");
        // A comma, quotes and a newline: the field is wrapped in quotes, inner quotes are doubled
        // and the newline stays inside.
        a.formulaName = QStringLiteral("Rugă, \"mică\"\nde seară");
        // 241340 ms prints as 241.3 seconds, with one decimal.
        a.playedMs = 241'340;
        a.outcome = JournalOutcome::Stopped;
        JournalEntry b = sample(1'765'900'000'000);
        b.id = 2;
        b.formulaKind = JournalFormulaKind::MusicOnly;
        b.formulaId.clear();
        b.formulaName.clear();
        b.isMale = false;
        b.endedUtcMs = b.startedUtcMs - 5000; // the clock was set back meanwhile
        const QString csv = QString::fromUtf8(JournalStore::toCsv({a, b}));
        // An end earlier than the start prints as the start time, so 15:46:40Z appears twice. An
        // empty id and name leave empty fields.
        const QStringList expected{
            QStringLiteral("id,start_local,start_utc,end_utc,formula_kind,formula_id,formula_name,gender,"
                           "planned_repetitions,cycle_seconds,gong,music,thanksgiving,repetitions_completed,"
                           "played_seconds,outcome"),
            QStringLiteral("1,2025-12-16T17:02:00+02:00,2025-12-16T15:02:00Z,2025-12-16T15:06:10Z,recording,"
                           "recording_1,\"Rugă, \"\"mică\"\"\nde seară\",male,7,60,1,1,0,3,241.3,stopped"),
            QStringLiteral("2,2025-12-16T17:46:40+02:00,2025-12-16T15:46:40Z,2025-12-16T15:46:40Z,music,,,female,"
                           "7,60,1,1,0,3,240.0,completed"),
            QString(),
        };
        // Rows end with CRLF, and the trailing empty item gives the last row its own CRLF.
        QCOMPARE(csv, expected.join(QStringLiteral("\r\n")));
    }

    void exportWritesTheFileOrNothing()
    {
        JournalStore store(path);
        QCOMPARE(store.open().status, JournalStore::Status::Ready);
        QVERIFY(store.insert(sample(1765000000000)) > 0);
        QVERIFY(store.insert(sample(1765100000000, JournalOutcome::Failed)) > 0);
        const QString out = dir.filePath(QStringLiteral("jurnal.csv"));
        QVERIFY(store.exportCsv(out));
        const QList<QByteArray> lines = readAll(out).split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, the final line end
        // The second data row is the failed entry, with its outcome as the last field.
        QVERIFY(lines.at(2).contains(",failed"));

        StorageError error;
        // A folder that does not exist is reported as such and is never created.
        QVERIFY(!store.exportCsv(dir.filePath(QStringLiteral("no/such/folder/jurnal.csv")), &error));
        QCOMPARE(error.cause, StorageCause::MissingFolder);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));

        // A full disk: the earlier export stays byte-exact and the failure is reported.
        for (int i = 0; i < 40; ++i)
            QVERIFY(store.insert(sample(1765200000000 + i * 86400000LL)) > 0);
        // The 40 extra entries grow the new CSV well past the old one's size plus 100 bytes.
        const QByteArray before = readAll(out);
        {
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Writing past RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default.
            // Ignoring it makes the write fail with an error instead.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            // Restores the limit and the handler even if a check in this block returns early.
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, previousHandler);
            });
            rlimit small = saved;
            // Leaves room for the old export plus 100 bytes, which the longer new export cannot
            // fit in.
            small.rlim_cur = before.size() + 100;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            // Reset so that the cause checked below comes from this call.
            error = {};
            QVERIFY(!store.exportCsv(out, &error));
        }
        QCOMPARE(error.cause, StorageCause::NoSpace);
        // The earlier export stays intact, byte for byte.
        QCOMPARE(readAll(out), before);
        // No temporary or hidden sibling named after the export is left behind.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("jurnal.csv*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("jurnal.csv")});
    }
};

QTEST_GUILESS_MAIN(TestJournalStore)

#include "tst_journal_store.moc"
