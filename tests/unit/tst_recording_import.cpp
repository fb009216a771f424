/*
 * Drives the recording import notifier through its states against a scripted importer. Each test
 * builds a provider container in which the preferences store, the recording service and the
 * importer are replaced by fakes. It then starts an import from a file URL and answers it through
 * the fake importer's finish call. Afterwards it checks the notifier's status, the requests sent,
 * the files left in the temporary recordings folder and the recordings library. Completions and
 * saves arrive asynchronously, so checks after a scripted finish poll with QTRY_ or go through the
 * save helper, which waits for its callback.
 */
#include "app/entries.h"
#include "audio/recording_service.h"
#include "storage/preferences_service.h"
#include "ui/recording_import_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_importer.h"
#include "fake_audio_recorder.h"
#include "fake_preferences_store.h"
#include "queued_events.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace std::chrono;
using Status = RecordingImportNotifier::Status;
using Outcome = AudioImporter::Outcome;

// The import's steps over an importer the test answers, with the library and
// the recordings folder as the application builds them.
class TestRecordingImport : public QObject
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the container goes before the store and the
    // importer it holds unowned pointers to. The temporary documents folder goes last and outlives
    // everything, since the service's path lambda reads it lazily.
    struct Fixture {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        test::FakeAudioImporter importer;
        ProviderContainer container;

        Fixture()
        {
            container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
            // The service gets a fresh fake recorder and a lambda returning the temporary folder,
            // so every file an import writes lands under documents/recordings.
            container.overrideWithValue(recordingServiceProvider,
                                        std::make_shared<RecordingService>(std::make_unique<test::FakeAudioRecorder>(),
                                                                           [this] { return documents.path(); }));
            container.overrideWithUnowned<AudioImporter>(audioImporterProvider, &importer);
        }
        RecordingImportNotifier *import() { return container.read(recordingImportProvider); }
        RecordingsNotifier *library() { return container.read(recordingsProvider); }
        QStringList files() const
        {
            // Hidden entries are included because an unsaved import's file name starts with a dot;
            // without QDir::Hidden a leftover part file would go unseen.
            return QDir(documents.path() + u"/recordings"_qs).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        }
        void finish(Outcome outcome, std::optional<microseconds> duration = std::nullopt, QList<double> levels = {})
        {
            // Duration and levels default to none, as a failed import is scripted in the tests
            // below.
            importer.finish({.outcome = outcome, .duration = duration, .levels = levels, .error = u"scripted"_qs});
        }
    };

    // The outer optional records whether the callback ran at all, and the inner one whether a
    // recording was saved, so a refused save is told apart from one still pending. QTRY_VERIFY
    // returns from its enclosing function on timeout, which only compiles in a void function,
    // hence the immediately called lambda. After a timeout, value_or turns the unset outer
    // optional into nullopt, so the caller sees a refusal.
    static std::optional<CustomRecording> save(RecordingImportNotifier *import, const QString &name)
    {
        std::optional<std::optional<CustomRecording>> result;
        import->saveImport(name, [&](const std::optional<CustomRecording> &r) { result = r; });
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(std::nullopt);
    }

private slots:
    void nameFromFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("extension dropped") << u"/home/u/Formula de seară.mp3"_qs << u"Formula de seară"_qs;
        QTest::newRow("only the last extension") << u"/a/Tata.Nostru.ogg"_qs << u"Tata.Nostru"_qs;
        QTest::newRow("no extension") << u"/a/vocea"_qs << u"vocea"_qs;
        QTest::newRow("spaces folded and trimmed") << u"/a/  vocea   mea  .wav"_qs << u"vocea mea"_qs;
        // Worked row: 49 letters plus " bbbb" is 54 characters. Cutting to 50 keeps the letters
        // and the space, and trimming drops the space, leaving the 49 letters.
        QTest::newRow("cut to 50 and trimmed") << u"/a/"_qs + QString(49, u'a') + u" bbbb.mp3"_qs << QString(49, u'a');
        // After the extension is dropped only spaces remain, which trim to an empty name rather
        // than falling back to the extension.
        QTest::newRow("nothing left") << u"/a/   .mp3"_qs << QString();
    }
    void nameFromFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(RecordingImportNotifier::nameFromFile(path), name);
    }

    // Picked, imported, named: listed with the gain a take of those levels gets.
    void importedFileIsSavedLikeATake()
    {
        Fixture f;
        auto *import = f.import();
        import->start(QUrl::fromLocalFile(u"/music/Binecuvântare.ogg"_qs));
        QCOMPARE(import->status(), Status::Importing);
        QCOMPARE(import->suggestedName(), u"Binecuvântare"_qs);
        QCOMPARE(f.importer.requests.size(), 1);
        const auto request = f.importer.requests.first();
        QCOMPARE(request.source, u"/music/Binecuvântare.ogg"_qs);
        // Hidden under a take's name until it is saved.
        QVERIFY(request.destination.startsWith(f.documents.path() + u"/recordings/.recording_"_qs));
        QVERIFY(request.destination.endsWith(u".part.m4a"_qs));
        // The request carries the 60 second limit and the mono 44.1 kHz, 128 kbit/s format that
        // the service test also expects for recording.
        QCOMPARE(request.maxDuration, seconds(60));
        QVERIFY(!request.keepFirstPart);
        QCOMPARE(request.format.sampleRate, 44100);
        QCOMPARE(request.format.numChannels, 1);
        QCOMPARE(request.format.bitRate, 128000);

        // Progress from the importer is passed through unchanged.
        f.importer.reportProgress(0.5);
        QCOMPARE(import->progress(), 0.5);
        const QList<double> levels{-20, -20, -20, -80};
        f.finish(Outcome::Imported, milliseconds(20500), levels);
        QTRY_COMPARE(import->status(), Status::Ready);
        // The 20500 ms reported by the importer comes back in microseconds: 20 500 000.
        QCOMPARE(import->durationUs(), 20'500'000);

        QVERIFY(!save(import, u"   "_qs)); // a blank name saves nothing
        const auto saved = save(import, u"  Vocea profesorului "_qs);
        QVERIFY(saved);
        QCOMPARE(import->status(), Status::Idle);
        QCOMPARE(f.library()->recordings().size(), 1);
        const CustomRecording r = f.library()->recordings().first();
        QCOMPARE(r.name, u"Vocea profesorului"_qs);
        // Saving renames the hidden part file to its final name, so finalPathFor of the request's
        // destination gives the stored path and the destination no longer exists.
        QCOMPARE(r.filePath, RecordingService::finalPathFor(request.destination));
        QVERIFY(!QFile::exists(request.destination));
        QCOMPARE(r.duration, milliseconds(20500));
        // -80 is below the silence bound and is dropped, so the gain comes from the three -20
        // values: 1.5849, as in the service test's rows.
        QCOMPARE(r.volumeGain, RecordingService::computeGain(levels));
        QVERIFY(QFile::exists(r.filePath));
        // Saved: closing the sheet afterwards must not take the file away.
        import->cancel();
        QVERIFY(QFile::exists(r.filePath));
    }

    // Too long: the offer, then the same file again cut at the limit; or cancel.
    void tooLongOffersTheFirstMinute()
    {
        Fixture f;
        auto *import = f.import();
        import->start(QUrl::fromLocalFile(u"/m/lung.mp3"_qs));
        f.finish(Outcome::TooLong, seconds(90));
        QTRY_COMPARE(import->status(), Status::TooLong);
        // A 90 second source is reported in the message as "1 min 30 s".
        QVERIFY2(import->message().contains(u"1 min 30 s"_qs), qPrintable(import->message()));

        import->keepFirstPart();
        // keepFirstPart goes back to Importing at once and resends the remembered source with
        // keepFirstPart set; no new start call is needed.
        QCOMPARE(import->status(), Status::Importing);
        QCOMPARE(f.importer.requests.size(), 2);
        QCOMPARE(f.importer.requests.at(1).source, u"/m/lung.mp3"_qs);
        QVERIFY(f.importer.requests.at(1).keepFirstPart);
        f.finish(Outcome::Imported, seconds(60));
        QTRY_COMPARE(import->status(), Status::Ready);
        QCOMPARE(import->durationUs(), 60'000'000);

        // Not saved: dropping it removes the file it made.
        QCOMPARE(f.files().size(), 1);
        import->cancel();
        QCOMPARE(import->status(), Status::Idle);
        QCOMPARE(f.files(), QStringList{});
        QCOMPARE(f.library()->recordings().size(), 0);
    }

    // Each failure outcome has its own message. The rows match only a phrase of it, so the wording
    // around that phrase may change.
    void failuresAddNothing_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("says");
        QTest::newRow("not audio") << Outcome::NotAudio << u"nu este un fișier audio"_qs;
        QTest::newRow("empty") << Outcome::Empty << u"nu conține sunet"_qs;
        QTest::newRow("unreadable") << Outcome::Unreadable << u"nu poate fi deschis"_qs;
        QTest::newRow("write failed") << Outcome::WriteFailed << u"nu a putut fi salvată"_qs;
    }
    void failuresAddNothing()
    {
        QFETCH(Outcome, outcome);
        QFETCH(QString, says);
        Fixture f;
        auto *import = f.import();
        import->start(QUrl::fromLocalFile(u"/m/x.mp3"_qs));
        f.finish(outcome);
        QTRY_COMPARE(import->status(), Status::Failed);
        QVERIFY2(import->message().contains(says), qPrintable(import->message()));
        // A failed import has nothing to save, so the save helper sees a refusal.
        QVERIFY(!save(import, u"x"_qs));
        QCOMPARE(f.library()->recordings().size(), 0);
        import->cancel();
        QCOMPARE(import->status(), Status::Idle);
    }

    // A cancelled import that still finishes leaves nothing: its file is removed.
    void cancelWhileImporting()
    {
        Fixture f;
        auto *import = f.import();
        import->start(QUrl::fromLocalFile(u"/m/a.wav"_qs));
        import->cancel();
        // Cancelling while Importing forwards one cancel to the importer and returns to Idle at
        // once, without waiting for the importer to answer.
        QCOMPARE(f.importer.cancels, 1);
        QCOMPARE(import->status(), Status::Idle);
        f.finish(Outcome::Imported, seconds(3));
        // The importer still finishing after the cancel is the case under test. Delivering its
        // queued completion must leave the status Idle and remove the file it wrote.
        test::processQueuedEvents();
        QCOMPARE(import->status(), Status::Idle);
        QCOMPARE(f.files(), QStringList{});

        // A remote URL is refused without an import.
        import->start(QUrl(u"https://example.org/a.mp3"_qs));
        // A remote URL fails synchronously, with no QTRY, and the request count stays at the one
        // from the first start.
        QCOMPARE(import->status(), Status::Failed);
        QCOMPARE(f.importer.requests.size(), 1);
    }

    // Ten recordings fill the library: an import can no longer be saved.
    void fullLibraryRefusesTheImport()
    {
        Fixture f;
        // The entries point at a path that is not a real file; only their number matters for the
        // limit.
        for (int i = 0; i < 10; ++i)
            f.library()->add({.id = u"recording_"_qs + QString::number(i), .name = u"r"_qs,
                              .filePath = u"/x"_qs, .duration = seconds(1)});
        auto *import = f.import();
        import->start(QUrl::fromLocalFile(u"/m/a.wav"_qs));
        f.finish(Outcome::Imported, seconds(3));
        // The import itself still completes. The refusal comes only when saving.
        QTRY_COMPARE(import->status(), Status::Ready);
        QVERIFY(!save(import, u"unsprezece"_qs));
        QCOMPARE(f.library()->recordings().size(), 10);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed. The moc include
// supplies the Q_OBJECT code for a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordingImport)

#include "tst_recording_import.moc"
