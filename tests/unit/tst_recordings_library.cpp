/*
 * Unit tests for the recordings library: a fixture builds the provider container with a fake
 * preferences store and a recording service over a temporary folder, then reads the library and
 * session configuration through it. The tests check default-name numbering, how a stored JSON list
 * is loaded or rejected, and how changes are written back. They also check the ten-entry limit,
 * the order of steps on deletion, and how a take is saved and renamed. Writes are asynchronous, so
 * checks on the store wait with QTRY_* or processQueuedEvents before looking at writeLog.
 */
#include "app/entries.h"
#include "audio/recording_service.h"
#include "core/recording_list_json.h"
#include "storage/preferences_service.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_recorder.h"
#include "fake_preferences_store.h"
#include "log_capture.h"
#include "queued_events.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

// The library of the user's recordings over an in-memory store, through the
// state container as the application builds it.
class TestRecordingsLibrary : public QObject
{
    Q_OBJECT
private:
    // Member order matters. The documents folder and the store are declared before the container,
    // so they are destroyed after it. The recording service's path callback and the unowned store
    // therefore stay valid for the container's whole life.
    struct Fixture {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        ProviderContainer container;

        // When stored has a value, it is placed under the recordings key before anything reads the
        // store, so the library loads it on its first read.
        explicit Fixture(const std::optional<QString> &stored = std::nullopt)
        {
            if (stored)
                store.values.insert(PrefKeys::customRecordings, *stored);
            // The container only borrows the store; the fixture keeps ownership of it.
            container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
            container.overrideWithValue(recordingServiceProvider,
                                        std::make_shared<RecordingService>(std::make_unique<test::FakeAudioRecorder>(),
                                                                           [this] { return documents.path(); }));
        }
        // Each call reads the provider from the container, so the library is built on first use
        // and is not built in the constructor.
        RecordingsNotifier *library() { return container.read(recordingsProvider); }
        SessionConfigNotifier *config() { return container.read(sessionConfigProvider); }
        QString folder() const { return documents.path() + u"/recordings"_qs; }

        // A recording whose file exists in the recordings folder.
        CustomRecording make(int n, const QString &name)
        {
            // Ids follow the recording_<n> pattern, and n also sets the duration, e.g. make(2,
            // ...) gives a 2-second entry.
            const QString id = u"recording_"_qs + QString::number(n);
            const QString path = container.read(recordingServiceProvider)->generateFilePath(id).value();
            // Opening for writing creates an empty file at the service's path, so deletion tests
            // have a real file to remove.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            return {.id = id, .name = name, .filePath = path, .duration = std::chrono::seconds(n),
                    .createdAt = *makeLocalDateTime(2025, 1, 2, 3, 4, 5), .volumeGain = 1.25};
        }
        QStringList storedNames() const
        {
            QStringList names;
            // If the key is absent or its text is not a JSON array, doc.array() is empty and the
            // result is an empty list.
            const auto doc = QJsonDocument::fromJson(store.values.value(PrefKeys::customRecordings).toString().toUtf8());
            for (const auto &v : doc.array())
                names.append(v[u"name"_qs].toString());
            return names;
        }
    };

    // Reduces recordings to their names, in list order, for compact comparisons.
    static QStringList names(const QList<CustomRecording> &recordings)
    {
        QStringList out;
        for (const auto &r : recordings)
            out.append(r.name);
        return out;
    }

private slots:
    void nextDefaultName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("next");

        // With no matching names, numbering starts at 1.
        QTest::newRow("empty") << QStringList{} << u"Înregistrare 1"_qs;
        // Only names with the prefix count. The highest number, 7, gives 8, whatever the list
        // order.
        QTest::newRow("highest plus one") << QStringList{u"Înregistrare 3"_qs, u"Rugăciune"_qs, u"Înregistrare 7"_qs}
                                          << u"Înregistrare 8"_qs;
        QTest::newRow("no space") << QStringList{u"Înregistrare5"_qs} << u"Înregistrare 6"_qs;
        // Spaces on either side of the number are tolerated: "  4 " reads as 4, giving 5.
        QTest::newRow("spaces around the number") << QStringList{u"Înregistrare  4 "_qs} << u"Înregistrare 5"_qs;
        // A negative number is not counted, so with nothing else counted the result falls back to
        // 1.
        QTest::newRow("negative ignored") << QStringList{u"Înregistrare -4"_qs} << u"Înregistrare 1"_qs;
        QTest::newRow("plus sign") << QStringList{u"Înregistrare +4"_qs} << u"Înregistrare 5"_qs;
        // 0x1F is read as 31, so the next name is 32.
        QTest::newRow("hexadecimal") << QStringList{u"Înregistrare 0x1F"_qs} << u"Înregistrare 32"_qs;
        // "010" is not treated as octal: it reads as ten, giving 11.
        QTest::newRow("leading zero is still decimal") << QStringList{u"Înregistrare 010"_qs} << u"Înregistrare 11"_qs;
        // "+0x0A" reads as ten and "0x" contributes nothing higher, so the result is 11.
        QTest::newRow("hexadecimal after a sign, or without digits")
            << QStringList{u"Înregistrare +0x0A"_qs, u"Înregistrare 0x"_qs} << u"Înregistrare 11"_qs;
        // Text after the prefix that is not a whole number disqualifies the name.
        QTest::newRow("words after the prefix") << QStringList{u"Înregistrarea mea"_qs, u"Înregistrare 2b"_qs}
                                                << u"Înregistrare 1"_qs;
        // The prefix match is case-sensitive: only "Înregistrare 2" counts, giving 3.
        QTest::newRow("lower-case i skipped") << QStringList{u"Înregistrare 2"_qs, u"înregistrare 9"_qs}
                                              << u"Înregistrare 3"_qs;
        QTest::newRow("decomposed Î skipped") << QStringList{u"I\u0302nregistrare 9"_qs} << u"Înregistrare 1"_qs;
        // One past the signed 64-bit maximum cannot be read and is skipped. The remaining 4 gives
        // 5.
        QTest::newRow("beyond 64 bits skipped") << QStringList{u"Înregistrare 9223372036854775808"_qs, u"Înregistrare 4"_qs}
                                                << u"Înregistrare 5"_qs;
        // At the signed 64-bit maximum the next number would overflow, so the same name is
        // returned instead of a wrapped value.
        QTest::newRow("largest repeats instead of wrapping")
            << QStringList{u"Înregistrare 9223372036854775807"_qs} << u"Înregistrare 9223372036854775807"_qs;
    }

    void nextDefaultName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, next);
        QList<CustomRecording> list;
        for (const QString &n : names)
            list.append({.id = u"recording_1"_qs, .name = n});
        QCOMPARE(nextDefaultRecordingName(list), next);
    }

    void loads_data()
    {
        // An empty optional means the key is absent from the store, which is different from a
        // stored empty string.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("logged");

        const QString good = u"{\"id\":\"recording_1\",\"name\":\"Întâi\",\"filePath\":\"/r/recording_1.m4a\",\"durationMs\":1500,\"createdAt\":\"2025-01-02T03:04:05.000\"}"_qs;
        const QString noDate = u"{\"id\":\"recording_2\",\"name\":\"Doi\",\"filePath\":\"/r/recording_2.m4a\",\"durationMs\":1500}"_qs;
        QTest::newRow("absent") << std::optional<QString>() << QStringList{} << QString();
        QTest::newRow("empty array") << std::optional<QString>(u"[]"_qs) << QStringList{} << QString();
        // Whitespace around the array is accepted.
        QTest::newRow("one entry, spaced out") << std::optional<QString>(u" [ "_qs + good + u" ] "_qs)
                                               << QStringList{u"Întâi"_qs} << QString();
        QTest::newRow("object") << std::optional<QString>(u"{}"_qs) << QStringList{}
                                << u"Failed to load recordings: not a JSON array"_qs;
        QTest::newRow("not json") << std::optional<QString>(u"not json"_qs) << QStringList{}
                                  << u"Failed to load recordings: illegal value at offset 1"_qs;
        // One bad element rejects the whole list, and the log names its zero-based index.
        QTest::newRow("an element is no object") << std::optional<QString>(u"["_qs + good + u",5]"_qs) << QStringList{}
                                                 << u"Failed to load recordings: element 1: not an object"_qs;
        QString whole = good;
        // 1.5e3 is exactly 1500, so an exponent form of a whole number is accepted as an integer
        // duration.
        whole.replace(u"recording_1"_qs, u"recording_3"_qs).replace(u":1500,"_qs, u":1.5e3,"_qs);
        QTest::newRow("a whole duration written with an exponent")
            << std::optional<QString>(u'[' + good + u',' + whole + u']') << QStringList{u"Întâi"_qs, u"Întâi"_qs}
            << QString();
        QString fractional = good;
        // 1500.5 has a fractional part, so this element fails and the whole list is rejected.
        fractional.replace(u"recording_1"_qs, u"recording_3"_qs).replace(u":1500,"_qs, u":1500.5,"_qs);
        QTest::newRow("second element's duration with a fraction")
            << std::optional<QString>(u'[' + good + u",\n  "_qs + fractional + u']') << QStringList{}
            << u"Failed to load recordings: element 1: \"durationMs\" is missing or not an integer"_qs;
        QTest::newRow("second element without createdAt")
            << std::optional<QString>(u'[' + good + u',' + noDate + u']') << QStringList{}
            << u"Failed to load recordings: element 1: \"createdAt\" is missing or not a string"_qs;
        // A byte-order mark before the value is skipped, as the JSON reader does.
        QTest::newRow("byte-order mark before the array")
            << std::optional<QString>(QChar(0xFEFF) + u'[' + good + u']') << QStringList{u"Întâi"_qs} << QString();
        QTest::newRow("byte-order mark before a fractional duration")
            << std::optional<QString>(QChar(0xFEFF) + u'[' + good + u',' + fractional + u']') << QStringList{}
            << u"Failed to load recordings: element 1: \"durationMs\" is missing or not an integer"_qs;
        // A mark inside the array is a parse error, unlike one placed before the value.
        QTest::newRow("byte-order mark inside the array")
            << std::optional<QString>(u'[' + QChar(0xFEFF) + good + u']') << QStringList{}
            << u"Failed to load recordings: illegal number at offset 1"_qs;
        // Milliseconds whose microsecond count overflows are an invalid duration.
        for (const auto &[tag, ms] : {std::pair{"duration overflowing microseconds", u"9300000000000000"_qs},
                                      std::pair{"negative duration overflowing microseconds", u"-9300000000000000"_qs},
                                      std::pair{"largest 64-bit duration", u"9223372036854775807"_qs}}) {
            QString huge = good;
            huge.replace(u":1500,"_qs, u':' + ms + u',');
            QTest::newRow(tag) << std::optional<QString>(u'[' + huge + u']') << QStringList{}
                               << u"Failed to load recordings: element 0: \"durationMs\" is out of range"_qs;
        }
        QString longest = good;
        // 9223372036854775 ms times 1000 is 9223372036854775000 µs, which is just under the signed
        // 64-bit maximum, so it still loads.
        longest.replace(u":1500,"_qs, u":9223372036854775,"_qs);
        QTest::newRow("longest holdable duration") << std::optional<QString>(u'[' + longest + u']')
                                                   << QStringList{u"Întâi"_qs} << QString();
    }

    void loads()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, names);
        QFETCH(QString, logged);

        Fixture f(stored);
        // The capture starts before the library is first read, so any load message is caught.
        test::LogCapture logs;
        QCOMPARE(this->names(f.library()->recordings()), names);
        QCOMPARE(logs.lines(u"RecordingsNotifier"_qs), logged.isEmpty() ? QStringList() : QStringList{logged});
        // Even after queued work has run, loading must not have written anything, and the stored
        // text must be left exactly as given.
        test::processQueuedEvents();
        QVERIFY(f.store.writeLog.isEmpty()); // loading writes nothing
        QCOMPARE(f.store.values.value(PrefKeys::customRecordings), stored ? QVariant(*stored) : QVariant());
    }

    void unreadableListIsKeptAsideBeforeTheFirstWrite()
    {
        // The element lacks a string id, so the whole list is unreadable and the library starts
        // empty.
        Fixture f(u"[{\"id\":1}]"_qs);
        test::LogCapture logs;
        auto *library = f.library();
        library->add(f.make(1, u"Nouă"_qs));
        library->add(f.make(2, u"A doua"_qs));
        QTRY_COMPARE(f.storedNames(), (QStringList{u"Nouă"_qs, u"A doua"_qs}));
        QCOMPARE(f.store.writeLog.size(), 2); // the copy first, then the newest list once
        // writeLog entries look like key=value; the part before the first '=' is the key of the
        // kept copy.
        const QString asideKey = f.store.writeLog.first().section(u'=', 0, 0);
        QVERIFY(asideKey.startsWith(u"custom_recordings_unreadable_"_qs));
        // The copy holds the original unreadable text unchanged.
        QCOMPARE(f.store.values.value(asideKey).toString(), u"[{\"id\":1}]"_qs);
        QCOMPARE(logs.lines(u"RecordingsNotifier"_qs),
                 (QStringList{u"Failed to load recordings: element 0: \"id\" is missing or not a string"_qs,
                              u"Kept the unreadable recordings list under "_qs + asideKey}));
    }

    void failedCopyLeavesTheStoredListAlone()
    {
        Fixture f(u"not json"_qs);
        // Only writes of the aside copy fail; the fake reports them as "disk full".
        f.store.failKeys.append(u"custom_recordings_unreadable_*"_qs);
        auto *library = f.library();
        test::LogCapture logs;
        library->add(f.make(1, u"A"_qs));
        QTRY_COMPARE(logs.lines(u"RecordingsNotifier"_qs),
                     QStringList{u"Failed to keep the unreadable recordings list: disk full"_qs});
        test::processQueuedEvents();
        // With the copy failed, the unreadable list is not overwritten, even though the in-memory
        // list changed.
        QCOMPARE(f.store.values.value(PrefKeys::customRecordings).toString(), u"not json"_qs);

        // The next change tries again and then writes the newest list.
        f.store.failKeys.clear();
        library->rename(u"recording_1"_qs, u"B"_qs);
        QTRY_COMPARE(f.storedNames(), QStringList{u"B"_qs});
        // Two writes: the retried copy, then the list itself.
        QCOMPARE(f.store.writeLog.size(), 2);
    }

    void changesArePersistedInOrder()
    {
        Fixture f;
        auto *library = f.library();
        QSignalSpy changes(library, &RecordingsNotifier::stateChanged);
        const CustomRecording first = f.make(1, u"Întâi"_qs);
        library->add(first);
        library->add(f.make(2, u"Doi"_qs));
        library->add(f.make(3, u"Trei"_qs));
        library->rename(u"recording_2"_qs, u"  Al doilea"_qs);
        // An unknown id still emits a change and causes a write, which makes 5 signals and 5
        // writes for 5 calls.
        library->rename(u"recording_9"_qs, u"Nimeni"_qs); // no entry: the list is still written
        QCOMPARE(changes.size(), 5);
        QTRY_COMPARE(f.store.writeLog.size(), 5);
        // rename stores the name as given, leading spaces included.
        QCOMPARE(f.storedNames(), (QStringList{u"Întâi"_qs, u"  Al doilea"_qs, u"Trei"_qs}));

        // A fresh library over the same store reads back what was written.
        ProviderContainer again;
        // No recording service is overridden here; only loading from the shared store is
        // exercised.
        again.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &f.store);
        const auto reloaded = again.read(recordingsProvider)->recordings();
        QCOMPARE(reloaded.size(), 3);
        // Full equality after reload means every field written survives the JSON round trip,
        // including createdAt and volumeGain.
        QCOMPARE(reloaded.at(0), first);
        QCOMPARE(reloaded.at(1), library->recordings().at(1));
        QCOMPARE(reloaded.at(1).duration, 2s);
    }

    void tenAtMost()
    {
        Fixture f;
        auto *library = f.library();
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(library->canAddMore());
            library->add(f.make(i, u"R"_qs + QString::number(i)));
        }
        // Ten entries is the limit; canAddMore turns false only after the tenth add.
        QVERIFY(!library->canAddMore());
        QTRY_COMPARE(f.store.writeLog.size(), 10);
        QSignalSpy changes(library, &RecordingsNotifier::stateChanged);
        // An eleventh add is dropped silently: no signal and no write.
        library->add(f.make(11, u"R11"_qs));
        test::processQueuedEvents();
        QCOMPARE(library->recordings().size(), 10);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.store.writeLog.size(), 10);
    }

    void deleteClearsTheSelectionFirstThenTheFileThenTheEntry()
    {
        Fixture f;
        auto *library = f.library();
        const CustomRecording a = f.make(1, u"A"_qs), b = f.make(2, u"B"_qs);
        library->add(a);
        library->add(b);
        f.config()->updateFormula(u"recording_1"_qs);

        QStringList seen;
        // The handler runs when the configuration changes and records what is true at that moment,
        // showing the formula is cleared while the file and both entries still exist.
        connect(f.config(), &SessionConfigNotifier::stateChanged, this, [&] {
            seen.append(u"formula cleared; file there: "_qs + (QFileInfo::exists(a.filePath) ? u"yes"_qs : u"no"_qs)
                        + u"; entries: "_qs + QString::number(library->recordings().size()));
        });
        library->deleteRecording(u"recording_1"_qs);
        QCOMPARE(seen, QStringList{u"formula cleared; file there: yes; entries: 2"_qs});
        QCOMPARE(f.config()->state().formulaId, std::nullopt);
        // After the call returns, the file is gone and only b remains.
        QVERIFY(!QFileInfo::exists(a.filePath));
        QCOMPARE(library->recordings(), QList<CustomRecording>{b});

        // Deleting another recording leaves the configuration alone.
        f.config()->updateFormula(u"formula3"_qs);
        seen.clear();
        library->deleteRecording(u"recording_2"_qs);
        QVERIFY(seen.isEmpty());
        QCOMPARE(f.config()->state().formulaId, u"formula3"_qs);
        // The final write stores an empty JSON array, not an absent key.
        QTRY_COMPARE(f.store.values.value(PrefKeys::customRecordings).toString(), u"[]"_qs);
    }

    void deleteOfAnUnknownIdChangesNothing()
    {
        Fixture f;
        auto *library = f.library();
        library->add(f.make(1, u"A"_qs));
        QTRY_COMPARE(f.store.writeLog.size(), 1);
        QSignalSpy changes(library, &RecordingsNotifier::stateChanged);
        // An unknown id emits nothing and writes nothing, unlike rename of an unknown id.
        library->deleteRecording(u"recording_7"_qs);
        test::processQueuedEvents();
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.store.writeLog.size(), 1);
    }

    void deleteLeavesATamperedPathAlone()
    {
        // The stored path points outside the recordings folder: the entry goes, the file stays.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + u"/important.txt"_qs;
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const CustomRecording tampered{.id = u"recording_1"_qs, .name = u"X"_qs, .filePath = victim,
                                       .duration = 1s, .createdAt = *makeLocalDateTime(2025, 1, 2)};
        // writeRecordingList serialises the entry, so the library loads the outside path from the
        // store.
        Fixture f(writeRecordingList({tampered}));
        test::LogCapture logs;
        f.library()->deleteRecording(u"recording_1"_qs);
        // The file outside the recordings folder survives, but the entry is still removed from the
        // list.
        QVERIFY(QFileInfo::exists(victim));
        QVERIFY(f.library()->recordings().isEmpty());
        QCOMPARE(logs.lines(u"RecordingService"_qs),
                 QStringList{u"Refused to delete recording file: "_qs + victim + u" is outside the recordings folder"_qs});
    }

    void failedWriteIsLoggedAndTheListKept()
    {
        Fixture f;
        // Writes of the list key fail in the fake store with "disk full".
        f.store.failKeys.append(PrefKeys::customRecordings);
        auto *library = f.library();
        test::LogCapture logs;
        library->add(f.make(1, u"A"_qs));
        QTRY_COMPARE(logs.lines(u"RecordingsNotifier"_qs), QStringList{u"Failed to persist recordings: disk full"_qs});
        // The failure is only logged; the in-memory list keeps the new entry.
        QCOMPARE(library->recordings().size(), 1);
    }

    void findById()
    {
        Fixture f;
        auto *library = f.library();
        const CustomRecording a = f.make(1, u"A"_qs);
        library->add(a);
        QCOMPARE(library->find(u"recording_1"_qs), a);
        QCOMPARE(library->find(u"recording_2"_qs), std::nullopt);
        // An id that is not a recording's gives no match.
        QCOMPARE(library->find(u"formula1"_qs), std::nullopt);
    }

private:
    static RecordingsNotifier::SaveResult save(RecordingsNotifier *library, const QString &name, const QString &path,
                                               qint64 durationUs, double gain)
    {
        // The result arrives through a callback, possibly later, so it is held here until set.
        std::optional<RecordingsNotifier::SaveResult> result;
        library->saveTake(name, path, durationUs, gain, [&](const RecordingsNotifier::SaveResult &r) { result = r; });
        // QTRY_VERIFY returns from the enclosing function when it fails. Wrapping it in a void
        // lambda keeps that return valid, and the default result below covers that failure.
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(RecordingsNotifier::SaveResult{});
    }

private slots:
    // A take is saved from its hidden file, listed and then renamed to its
    // final name; what cannot be kept is neither listed nor left behind.
    void saveTake_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("take");    // the take's file in the recordings folder, or empty
        QTest::addColumn<QStringList>("other"); // files already there
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("savedDurationUs");

        // A take is a hidden file named .<id>.part.m4a; when kept, it is renamed to <id>.m4a.
        const QString take = u".recording_42.part.m4a"_qs;
        QTest::newRow("trimmed name") << u"  Seara  "_qs << take << QStringList() << qint64(3200000) << true
                                      << qint64(3200000);
        // A take of zero length is stored as one second, 1000000 µs.
        QTest::newRow("zero length counts as a second")
            << u"A"_qs << take << QStringList() << qint64(0) << true << qint64(1000000);
        QTest::newRow("blank name") << u"   "_qs << take << QStringList() << qint64(3200000) << false << qint64(0);
        QTest::newRow("no file") << u"A"_qs << QString() << QStringList() << qint64(3200000) << false << qint64(0);
        // With recording_42.m4a already present, the rename to the final name fails.
        QTest::newRow("final name taken") << u"A"_qs << take << QStringList{u"recording_42.m4a"_qs}
                                          << qint64(3200000) << false << qint64(0);
        // The file name lacks the hidden .part form, so it is refused as a take.
        QTest::newRow("not a take's file") << u"A"_qs << u"recording_43.m4a"_qs << QStringList() << qint64(3200000)
                                           << false << qint64(0);
    }

    void saveTake()
    {
        QFETCH(QString, name);
        QFETCH(QString, take);
        QFETCH(QStringList, other);
        QFETCH(qint64, durationUs);
        QFETCH(bool, saved);
        QFETCH(qint64, savedDurationUs);

        Fixture f;
        auto *library = f.library();
        QVERIFY(QDir().mkpath(f.folder()));
        for (const QString &file : other)
            QVERIFY(QFile(f.folder() + u'/' + file).open(QIODevice::WriteOnly));
        const QString path = take.isEmpty() ? QString() : f.folder() + u'/' + take;
        if (!path.isEmpty())
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        const auto result = save(library, name, path, durationUs, 0.75);
        QCOMPARE(result.recording.has_value(), saved);
        QCOMPARE(library->recordings().size(), saved ? 1 : 0);
        // Hidden files are listed too, so a leftover take would be seen.
        const QStringList files = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden);
        if (!saved) {
            // A refused save leaves the take for another try; a failed keep drops
            // it and leaves what was there alone.
            const bool keepFailed = !other.isEmpty();
            QCOMPARE(files, keepFailed || take.isEmpty() ? other : QStringList{take});
            return;
        }
        const auto r = *result.recording;
        QCOMPARE(r, library->recordings().first());
        QCOMPARE(r.id, u"recording_42"_qs);
        QCOMPARE(r.name, name.trimmed());
        QCOMPARE(r.filePath, f.folder() + u"/recording_42.m4a"_qs);
        QCOMPARE(files, QStringList{u"recording_42.m4a"_qs});
        QCOMPARE(r.durationUs(), savedDurationUs);
        QCOMPARE(r.volumeGain, 0.75);
        // createdAt is set when the take is saved, so it lies within a few seconds before now.
        const auto age = currentLocalDateTime() - r.createdAt;
        QVERIFY(age >= 0s && age < 5s);
    }

    void takeSavedIntoAFullLibraryIsNotLeftBehind()
    {
        Fixture f;
        auto *library = f.library();
        for (int i = 1; i <= 10; ++i)
            library->add(f.make(i, u"R"_qs + QString::number(i)));
        const QString take = f.folder() + u"/.recording_42.part.m4a"_qs;
        QVERIFY(QFile(take).open(QIODevice::WriteOnly));
        test::LogCapture logs;
        const auto result = save(library, u"A"_qs, take, 1000000, 1.0);
        // A full library makes the save fail outright: no recording and the take not kept.
        QVERIFY(!result.recording && !result.takeKept); // a failure, not a recording
        QCOMPARE(library->recordings().size(), 10);
        // Neither the hidden take nor a renamed final file remains afterwards.
        QVERIFY(!QFileInfo::exists(take));
        QVERIFY(!QFileInfo::exists(f.folder() + u"/recording_42.m4a"_qs));
        QVERIFY(logs.lines(u"RecordingsNotifier"_qs).contains(u"Failed to add recording: the library is full"_qs));
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication only, which still provides the event
// loop that queued writes and QTRY_* waits need.
QTEST_GUILESS_MAIN(TestRecordingsLibrary)
#include "tst_recordings_library.moc"
