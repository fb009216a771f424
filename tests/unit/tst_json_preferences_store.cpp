/*
 * Tests the JSON-backed preferences store through its typed setters and getters, the completion
 * callback each write takes, the read-only snapshot, and the service and notifier that write a
 * whole configuration. Most tests write through one store, then open a fresh store on the same
 * path to see what actually reached the disk. Unreadable files are checked to be moved aside byte
 * for byte, and failed writes are checked to reach the callback as a StorageError while the old
 * file stays as it was. init removes the file before each test so no test sees another's values.
 */
#include "storage/json_preferences_store.h"
#include "storage/preferences_service.h"
#include "storage/reminder_preferences.h"
#include "ui/session_config_notifier.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace vestrana;
using namespace std::chrono_literals;

// The preferences file on disk: typed values, crash-safe writes, unreadable files kept aside.
class TestJsonPreferencesStore : public QObject
{
    Q_OBJECT
private:
    // One temporary directory for the whole test object; QTemporaryDir deletes it with its
    // contents when the object is destroyed.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(u"config/preferences.json"_qs); }

    // Starts a write whose callback stores its outcome, then spins the event loop until that
    // callback has run. The outer optional tells "not called yet" apart from "called with
    // success", which is an empty inner optional.
    static std::optional<StorageError> waitFor(const std::function<void(PreferencesStore::Done)> &write)
    {
        std::optional<std::optional<StorageError>> result;
        write([&](const std::optional<StorageError> &e) { result = e; });
        // QTRY_VERIFY returns from the function it sits in when it fails, so it is wrapped in a
        // void lambda; waitFor itself must still return a value.
        [&] { QTRY_VERIFY(result.has_value()); }();
        // On timeout a "timed out" error comes back, so a caller comparing the result with nullopt
        // fails instead of passing.
        return result.value_or(StorageError{.detail = u"timed out"_qs});
    }

    static void writeFile(const QString &p, const QByteArray &content)
    {
        // Creates the missing parent folders first, since the file may sit in a subfolder that
        // does not exist yet.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    // Qt runs init before every test function.
    void init() { QFile::remove(path()); }

    // Only the last write, the remove, is awaited; newestWriteWins checks that callbacks come in
    // call order, so the earlier sets are done by then. The inner scope destroys the store before
    // the file is reopened.
    void typedValuesSurviveReopen()
    {
        {
            auto store = JsonPreferencesStore::open(path());
            store->setInt(u"n"_qs, 90, {});
            store->setBool(u"b"_qs, true, {});
            store->setString(u"s"_qs, u"Dumnezeu Tatăl"_qs, {});
            // Qt's reader would take a leading U+FEFF for a byte-order mark.
            store->setString(u"feff"_qs, QChar(0xFEFF) + u"[]"_qs, {});
            // Removing a key that was never set still completes without error.
            QCOMPARE(waitFor([&](auto done) { store->remove(u"gone"_qs, done); }), std::nullopt);
        }
        auto store = JsonPreferencesStore::open(path());
        QCOMPARE(store->getInt(u"n"_qs), 90);
        QCOMPARE(store->getBool(u"b"_qs), true);
        QCOMPARE(store->getString(u"s"_qs), u"Dumnezeu Tatăl"_qs);
        QCOMPARE(store->getString(u"feff"_qs), QChar(0xFEFF) + u"[]"_qs);
        // Each getter refuses another type.
        QCOMPARE(store->getInt(u"s"_qs), std::nullopt);
        QCOMPARE(store->getString(u"n"_qs), std::nullopt);
        QCOMPARE(store->getBool(u"n"_qs), std::nullopt);
        QVERIFY(!store->contains(u"gone"_qs));
    }

    // getInt returns a value only for a whole number that fits an integer: 90.5 has a fraction,
    // and 1e300 is whole but far beyond the qint64 maximum of about 9.2e18, so both give nullopt.
    void fractionsAreNotIntegers()
    {
        writeFile(path(), "{\"a\": 90.5, \"b\": 1e300, \"c\": 45}");
        auto store = JsonPreferencesStore::open(path());
        QCOMPARE(store->getInt(u"a"_qs), std::nullopt);
        QCOMPARE(store->getInt(u"b"_qs), std::nullopt);
        QCOMPARE(store->getInt(u"c"_qs), 45);
    }

    // Five writes are queued without waiting. Each callback captures its own i by value, so the
    // list shows the order in which the completions arrived.
    void newestWriteWins()
    {
        auto store = JsonPreferencesStore::open(path());
        QStringList completions;
        for (int i = 1; i <= 5; ++i)
            store->setInt(u"repetitions"_qs, i, [&, i](auto) { completions << QString::number(i); });
        QTRY_COMPARE(completions.size(), 5);
        QCOMPARE(completions, (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
        // A fresh store reads the disk, so this checks the file and not the in-memory value.
        QCOMPARE(JsonPreferencesStore::open(path())->getInt(u"repetitions"_qs), 5);
    }

    // Three kinds of unreadable content: bytes that are not JSON, a JSON object cut short, and
    // valid JSON whose top level is an array instead of an object.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json {{{");
        QTest::newRow("truncated") << QByteArray("{\"repetitions\": 7, \"is_m");
        QTest::newRow("array at top") << QByteArray("[1, 2]");
    }

    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        writeFile(path(), content);
        // Declaring the warning beforehand makes the test fail both when it is not logged and when
        // another warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to read preferences: .*kept as"_qs));
        auto store = JsonPreferencesStore::open(path());
        // Defaults from an empty store.
        QCOMPARE(PreferencesService(store.get()).loadConfig(), SessionConfig{});
        QVERIFY(!store->setAsidePath().isEmpty());

        // The first write after recovery creates a new file at the original path, while the
        // set-aside copy keeps the user's bytes.
        QCOMPARE(waitFor([&](auto done) { store->setInt(u"repetitions"_qs, 3, done); }), std::nullopt);
        QFile aside(store->setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content); // the user's old file is untouched
        QCOMPARE(JsonPreferencesStore::open(path())->getInt(u"repetitions"_qs), 3);
    }

    // The resident reminder reads the same file with the same typed reads, and
    // never moves an unreadable one: that is the app's to keep aside.
    void readOnlySnapshotReadsAlike()
    {
        {
            // Only the last of the three writes is awaited before the store is destroyed.
            auto store = JsonPreferencesStore::open(path());
            store->setInt(u"n"_qs, 7, {});
            store->setBool(u"b"_qs, false, {});
            QCOMPARE(waitFor([&](auto done) { store->setString(u"s"_qs, u"mon,sun"_qs, done); }), std::nullopt);
        }
        auto snapshot = PreferencesSnapshot::read(path());
        QCOMPARE(snapshot->getInt(u"n"_qs), 7);
        QCOMPARE(snapshot->getBool(u"b"_qs), false);
        QCOMPARE(snapshot->getString(u"s"_qs), u"mon,sun"_qs);
        QCOMPARE(snapshot->getInt(u"s"_qs), std::nullopt);
        QCOMPARE(snapshot->getBool(u"n"_qs), std::nullopt);
        // A write through the snapshot completes with an error, and the file still holds 7.
        QCOMPARE(waitFor([&](auto done) { snapshot->setInt(u"n"_qs, 8, done); }).has_value(), true);
        QCOMPARE(JsonPreferencesStore::open(path())->getInt(u"n"_qs), 7);

        // A JSON object cut short: the snapshot logs a warning and holds no values, but the file
        // is left at its path with its bytes unchanged.
        writeFile(path(), "{\"n\": 7,");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to read preferences: "_qs));
        snapshot = PreferencesSnapshot::read(path());
        QVERIFY(!snapshot->contains(u"n"_qs));
        QFile kept(path());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"n\": 7,"));
    }

    // Unreadable files in quick succession (within one millisecond on a fast
    // machine) are each kept, none replacing another.
    void everyUnreadableFileIsKept()
    {
        // Each round overwrites the file with different bad content and opens it, which moves it
        // aside. Ten distinct paths show that no two names collided, and reading each one back
        // shows that none was overwritten.
        QStringList asides;
        for (int i = 0; i < 10; ++i) {
            writeFile(path(), "not json " + QByteArray::number(i));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to read preferences: .*kept as"_qs));
            asides << JsonPreferencesStore::open(path())->setAsidePath();
        }
        QCOMPARE(QSet<QString>(asides.cbegin(), asides.cend()).size(), 10);
        for (int i = 0; i < 10; ++i) {
            QFile aside(asides.at(i));
            QVERIFY2(aside.open(QIODevice::ReadOnly), qPrintable(asides.at(i)));
            QCOMPARE(aside.readAll(), "not json " + QByteArray::number(i));
        }
    }

    // A full disk: the file-size limit stops the new file part-way, and only
    // the final flush meets it. The old file stays byte-exact, the error
    // reaches the caller, and the value is kept for the next write.
    void fullDiskKeepsTheOldFile()
    {
        // A separate temporary directory, so the listing below sees only this test's files.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.json"_qs);
        {
            auto store = JsonPreferencesStore::open(path);
            QCOMPARE(waitFor([&](auto done) {
                         // apply writes both keys in one write; qint64(7) makes the stored value
                         // an integer.
                         store->apply({{u"repetitions"_qs, qint64(7)}, {u"is_male"_qs, false}}, done);
                     }),
                     std::nullopt);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        auto store = JsonPreferencesStore::open(path);
        const QString big(4096, u'x');
        std::optional<StorageError> error;
        {
            // RLIMIT_FSIZE caps the size of any file this process writes. Going past it normally
            // raises SIGXFSZ, which ends the process, so the signal is ignored and the write fails
            // with an error instead.
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            // The guard restores the limit and the handler when the block ends, even if a QCOMPARE
            // inside returns early.
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, previousHandler);
            });
            rlimit small = saved;
            // For an old file of 50 bytes the cap would be 150 bytes, far short of the
            // 4096-character string being added.
            small.rlim_cur = before.size() + 100; // room for the start of the new file only
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to write preferences: .+"_qs));
            error = waitFor([&](auto done) { store->setString(u"custom_recordings"_qs, big, done); });
        }

        QVERIFY(error.has_value());
        QCOMPARE(error->cause, StorageCause::NoSpace); // what the user is told
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // No temporary or partial file is left beside the preferences file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"preferences.json"_qs});
        QCOMPARE(store->getString(u"custom_recordings"_qs), big); // kept in memory

        // With room again, the next write carries it.
        QCOMPARE(waitFor([&](auto done) { store->setBool(u"bell_enabled"_qs, true, done); }), std::nullopt);
        auto reopened = JsonPreferencesStore::open(path);
        QCOMPARE(reopened->getString(u"custom_recordings"_qs), big);
        QCOMPARE(reopened->getInt(u"repetitions"_qs), 7);
    }

    // One change of the configuration is one replacement of the file, which
    // holds all seven keys.
    void oneConfigurationChangeWritesTheFileOnce()
    {
        auto store = JsonPreferencesStore::open(path());
        PreferencesService service(store.get());
        SessionConfigNotifier notifier(&service);
        notifier.updateFormula(u"formula4"_qs);
        // Blocks until every queued write has finished, so the count is final.
        store->waitForWrites();
        QCOMPARE(store->fileWriteCount(), quint64(1));
        auto reopened = JsonPreferencesStore::open(path());
        // The expected keys are listed in alphabetical order.
        QCOMPARE(reopened->values().keys(),
                 (QStringList{u"bell_enabled"_qs, u"cycle_duration_seconds"_qs, u"formula_id"_qs, u"is_male"_qs,
                              u"repetitions"_qs,
                              u"silent_mode_enabled"_qs, u"thanksgiving_formula_enabled"_qs}));
        // The file alone is enough to rebuild the notifier's configuration.
        QCOMPARE(PreferencesService(reopened.get()).loadConfig(), notifier.state());
    }

    // Writes still pending when the store goes (the app quitting) reach the file.
    void pendingWritesLandWhenTheStoreCloses()
    {
        {
            // Neither write is awaited; the store is destroyed while both may still be pending.
            auto store = JsonPreferencesStore::open(path());
            store->setInt(u"window_width"_qs, 500, {});
            store->setInt(u"window_height"_qs, 700, {});
        }
        auto store = JsonPreferencesStore::open(path());
        QCOMPARE(store->getInt(u"window_width"_qs), 500);
        QCOMPARE(store->getInt(u"window_height"_qs), 700);
    }

    void failedWriteIsReported()
    {
        // The config folder's place is taken by a regular file: nothing can be written.
        const QString blocked = m_dir.filePath(u"blocked"_qs);
        writeFile(blocked, "x");
        // The parent of this path is a regular file, so the store can be opened but nothing can be
        // written.
        auto store = JsonPreferencesStore::open(blocked + u"/preferences.json"_qs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to write preferences: "_qs));
        const auto error = waitFor([&](auto done) { store->setBool(u"bell_enabled"_qs, true, done); });
        QVERIFY(error.has_value());
    }
};

// Runs under a QCoreApplication, which provides the event loop that QTRY_* and the write callbacks
// need.
QTEST_GUILESS_MAIN(TestJsonPreferencesStore)
#include "tst_json_preferences_store.moc"
