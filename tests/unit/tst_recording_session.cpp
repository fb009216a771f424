/*
 * Tests the recording session notifier against a scripted recorder and a fixed clock. The Fixture
 * builds one chain: a temporary documents folder, a preferences store, a provider container, a
 * RecordingService that owns the fake recorder, and the session that the tests drive. Each helper
 * on the Fixture issues one session request and waits on the event loop for that request's
 * completion callback. The take is advanced by calls to capture() and sample() on the recorder.
 * The checks then read the session state, the files on disk, the recorder's call log and the
 * library notifier that is read through the container. The last two tests reach the session
 * through the container and through a QML engine, not through the Fixture.
 */
#include "app/entries.h"
#include "audio/recording_service.h"
#include "ui/recording_session_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_recorder.h"
#include "fake_clock.h"
#include "core/recording_constants.h"
#include "fake_preferences_store.h"
#include "log_capture.h"
#include "queued_events.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked QML module, so that the import line in drivenFromQml resolves and
// the notifiers can be reached by name from QML.
Q_IMPORT_QML_PLUGIN(VestranaPlugin)

using namespace vestrana;
using namespace std::chrono_literals;

// The recording sheet's logic over a scripted recorder: the take's steps, its
// length as the recorder counts it, the limit, the silence hint and the save.
class TestRecordingSession : public QObject
{
    Q_OBJECT
private:
    // Members are built in declaration order and destroyed in reverse. The documents folder and
    // the store outlive the container and the service that refer to them. The service exists
    // before the session that takes its raw pointer, and the session goes first on teardown.
    struct Fixture {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        ProviderContainer container;
        // The recorder stays reachable through this raw pointer for scripting, but it is owned by
        // the unique_ptr handed to the service on the next line. It lives as long as the service
        // does.
        test::FakeAudioRecorder *recorder = new test::FakeAudioRecorder;
        // The folder is given as a callback, not as a string, and it reads documents.path() from
        // this Fixture each time it is asked.
        std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>(
            std::unique_ptr<AudioRecorder>(recorder), [this] { return documents.path(); });
        std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
        // The library is reached through a callback into the container, so the session works on
        // the same RecordingsNotifier that the tests inspect through library().
        RecordingSessionNotifier session{service.get(), clock, [this] { return library(); }};

        Fixture()
        {
            // The store is lent to the container without transferring ownership. Declaring it
            // before the container keeps it alive for as long as the container can use it.
            container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
            // Makes the container serve this Fixture's service, so that recordingsProvider and the
            // session share one recorder and one folder.
            container.overrideWithValue(recordingServiceProvider, service);
        }

        RecordingsNotifier *library() { return container.read(recordingsProvider); }
        QString folder() const { return documents.path() + u"/recordings"_qs; }
        // QDir::Hidden is needed because a take in progress lives under a name starting with a
        // dot. Sorting by name puts such hidden takes before saved files, as
        // twoTakesInARowAreSeparate expects.
        QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
        RecordingSessionStatus status() const { return session.state().status; }
        RecordingStep step() const { return session.state().step; }
        std::chrono::microseconds elapsed() const { return session.state().elapsed; }

        QString start()
        {
            std::optional<QString> result;
            session.startRecording([&](const QString &e) { result = e; });
            // Returns the error text given to the completion callback; an empty string means
            // success. If the callback does not arrive within 1000 ms, a marker text is returned
            // instead, so a QCOMPARE against the expected error fails with a readable value.
            return QTest::qWaitFor([&] { return result.has_value(); }, 1000) ? *result : u"(no completion)"_qs;
        }
        QString pause()
        {
            std::optional<QString> result;
            session.pauseRecording([&](const QString &e) { result = e; });
            return QTest::qWaitFor([&] { return result.has_value(); }, 1000) ? *result : u"(no completion)"_qs;
        }
        QString resume()
        {
            std::optional<QString> result;
            session.resumeRecording([&](const QString &e) { result = e; });
            return QTest::qWaitFor([&] { return result.has_value(); }, 1000) ? *result : u"(no completion)"_qs;
        }
        std::pair<std::optional<RecordingTake>, QString> stop()
        {
            std::optional<std::pair<std::optional<RecordingTake>, QString>> result;
            session.stopRecording([&](const std::optional<RecordingTake> &t, const QString &e) { result = {t, e}; });
            // A stop that never completes comes back as no take with the marker text, matching
            // what the other helpers return on timeout.
            if (!QTest::qWaitFor([&] { return result.has_value(); }, 1000))
                return {std::nullopt, u"(no completion)"_qs};
            return *result;
        }
        std::optional<CustomRecording> save(const QString &name)
        {
            std::optional<std::optional<CustomRecording>> result;
            session.saveTake(name, [&](const std::optional<CustomRecording> &r) { result = r; });
            // The outer optional records that the callback ran; the inner optional is the saved
            // recording, or nullopt when nothing was saved.
            return QTest::qWaitFor([&] { return result.has_value(); }, 1000) ? *result : std::nullopt;
        }
        void cancel()
        {
            bool done = false;
            session.cancelRecording([&] { done = true; });
            // QVERIFY inside this helper only returns from cancel(). A timeout is reported as a
            // failure, but the test calling cancel() keeps running.
            QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));
        }
        // A take of this much sound, stopped and waiting for its name.
        void record(std::chrono::milliseconds sound)
        {
            QCOMPARE(start(), QString());
            recorder->capture(sound);
            QCOMPARE(stop().second, QString());
            QCOMPARE(step(), RecordingStep::Naming);
        }
    };

private slots:
    // A take that cannot start says why, and leaves nothing behind: access
    // refused, no microphone at all, or a recorder that fails to start.
    void startThatCannotStartSaysWhy_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QString>("failStart");
        QTest::addColumn<RecordingSessionState>("state");
        QTest::addColumn<QString>("error");
        // Access refused: the start ends at the Refused step with no failure text, and the
        // recorder is never asked to start.
        QTest::newRow("refused") << false << true << QString()
                                 << RecordingSessionState{.step = RecordingStep::Refused}
                                 << u"Microphone access refused"_qs;
        // With no device listed, the NoMicrophone failure is expected even though permission is
        // also refused here. The missing microphone decides the outcome ahead of the refusal.
        QTest::newRow("no microphone")
            << false << false << QString()
            << RecordingSessionState{.error = u"No microphone"_qs, .failure = RecordingFailure::NoMicrophone,
                                     .failureText = u"Niciun microfon nu este disponibil. Conectează un microfon și încearcă din nou."_qs}
            << u"No microphone"_qs;
        // Permission and a device are present, but the recorder's own start fails. Its message
        // becomes both the state's error and the callback's error.
        QTest::newRow("recorder fails")
            << true << true << u"Cannot open the audio input: Connection refused"_qs
            << RecordingSessionState{.error = u"Cannot open the audio input: Connection refused"_qs,
                                     .failure = RecordingFailure::NotStarted,
                                     .failureText = u"Înregistrarea nu a putut începe. Verifică microfonul și sunetul sistemului, apoi încearcă din nou."_qs}
            << u"Cannot open the audio input: Connection refused"_qs;
    }
    void startThatCannotStartSaysWhy()
    {
        QFETCH(bool, granted);
        QFETCH(bool, microphone);
        QFETCH(QString, failStart);
        QFETCH(RecordingSessionState, state);
        QFETCH(QString, error);
        Fixture f;
        f.recorder->permissionGranted = granted;
        // The devices list is only filled for rows that have a microphone, and the refused row
        // needs one so that it reaches the permission outcome.
        if (microphone)
            f.recorder->devices = {{"mic", u"Microfon"_qs}};
        f.recorder->failStart = failStart;
        // Collects the log lines written while it lives; other tests read them back per category
        // with lines().
        test::LogCapture log;
        QCOMPARE(f.start(), error);
        QCOMPARE(f.session.state(), state);
        QVERIFY(f.files().isEmpty());
        // The recorder's start is only reached once access is granted. The refused and
        // no-microphone rows stop before it.
        QCOMPARE(f.recorder->calls.filter(u"start"_qs).size(), granted ? 1 : 0);
        // Cancel is what clears a failed start back to the default state. The retry below then
        // shows that no trace of the failure carries over.
        f.cancel();
        QCOMPARE(f.session.state(), RecordingSessionState());
        // A new try after the cause is gone starts as usual.
        f.recorder->permissionGranted = true;
        f.recorder->failStart.clear();
        QCOMPARE(f.start(), QString());
        QCOMPARE(f.session.state().failureText, QString());
    }

    void startNamesTheTakeAfterTheClock()
    {
        Fixture f;
        QCOMPARE(f.start(), QString());
        // Hidden until the library keeps it under its final name.
        const QString expected = f.folder() + u"/.recording_1765710151123.part.m4a"_qs;
        // The file path of a running take is a hidden name with a part suffix, built from the fake
        // clock's millisecond reading. twoTakesInARowAreSeparate shows it moving by 5 after
        // clock->advance(5ms).
        QCOMPARE(f.session.state(), (RecordingSessionState{.step = RecordingStep::Recorder,
                                                           .status = RecordingSessionStatus::Recording,
                                                           .filePath = expected}));
        QCOMPARE(f.recorder->calls, QStringList{u"start "_qs + expected});
        // The session hands the shared recording limit to the recorder's configuration, so the
        // recorder itself ends the take, as limitStopsTheTakeForNaming shows.
        QCOMPARE(f.recorder->lastConfig->maxDuration, maxRecordingDuration);
    }

    // The length is the recorder's count of the frames in the file, however
    // late its reports arrive: the stop gives the exact length.
    void elapsedFollowsTheCapturedSound()
    {
        Fixture f;
        f.start();
        QSignalSpy changes(&f.session, &RecordingSessionNotifier::stateChanged);
        f.recorder->capture(3250ms);
        // The fake reports every 100 ms. Capturing 3250 ms gives 32 reports at 100, 200, …, 3200
        // ms, and the last 50 ms never appear as a report. Elapsed therefore reads 3200 ms.
        QCOMPARE(f.elapsed(), 3200ms);
        QCOMPARE(changes.size(), 32); // every report publishes
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        // The stop carries the file's exact length, 3250 ms, which replaces the last reported 3200
        // ms.
        QCOMPARE(take->duration, 3250ms);
        QCOMPARE(f.elapsed(), 3250ms);
    }

    void stopNeedsMoreThanASecond_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("canStop");
        QTest::newRow("start") << 0 << false;
        QTest::newRow("one second") << 1000 << false;
        // At exactly 1000 ms canStop is still false. The next 100 ms report, 1100 ms, is the first
        // length strictly over one second.
        QTest::newRow("the next report") << 1100 << true;
    }

    void stopNeedsMoreThanASecond()
    {
        QFETCH(int, ms);
        QFETCH(bool, canStop);
        Fixture f;
        f.start();
        f.recorder->capture(std::chrono::milliseconds(ms));
        QCOMPARE(f.session.state().canStop(), canStop);
        QCOMPARE(f.pause(), QString());
        // canStop depends only on the counted length, so pausing at the same length gives the same
        // answer.
        QCOMPARE(f.session.state().canStop(), canStop); // paused alike
    }

    void pausesDoNotCount()
    {
        Fixture f;
        f.start();
        f.recorder->capture(2050ms);
        QCOMPARE(f.pause(), QString());
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        // The 2050 ms is exact only because the pause returns the file's length. By reports alone
        // the reading would be 2000 ms.
        QCOMPARE(f.elapsed(), 2050ms); // the exact length comes with the pause
        // Sound captured while paused is not added to the file. Elapsed stays at 2050 ms, and the
        // final length is 2050 + 950 = 3000 ms.
        f.recorder->capture(10s);
        QCOMPARE(f.elapsed(), 2050ms);

        QCOMPARE(f.resume(), QString());
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        f.recorder->capture(950ms);
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->duration, 3000ms);
        QCOMPARE(f.recorder->calls.mid(1), (QStringList{u"pause"_qs, u"resume"_qs, u"stop"_qs}));
    }

    // A call pauses a recording take as the user's pause does, and the take
    // waits for the user; a take already paused is left as it is.
    void callPausesTheTake()
    {
        Fixture f;
        QCOMPARE(f.start(), QString());
        // The session asks the recorder to pause on interruption itself. The call below therefore
        // pauses the take without going through pauseRecording.
        QVERIFY(f.recorder->lastConfig->pauseOnInterruption);
        f.recorder->capture(1200ms);
        f.recorder->interruptByCall();
        // The paused status arrives asynchronously after the interruption, hence the retrying
        // compare.
        QTRY_COMPARE(f.status(), RecordingSessionStatus::Paused);
        QCOMPARE(f.step(), RecordingStep::Recorder);
        QCOMPARE(f.elapsed(), 1200ms);
        f.recorder->capture(5s);
        // Lets any queued report from the 5 s captured during the pause be delivered, before
        // checking that none of it was counted.
        test::processQueuedEvents();
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        QCOMPARE(f.elapsed(), 1200ms);

        QCOMPARE(f.resume(), QString());
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        f.recorder->capture(800ms);
        QCOMPARE(f.pause(), QString());
        // A second call while the user has already paused changes nothing, and the call log gains
        // no extra pause.
        f.recorder->interruptByCall();
        test::processQueuedEvents();
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        QCOMPARE(f.resume(), QString());
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        // 1200 ms before the first call plus 800 ms after the resume gives 2000 ms; the 5 s
        // captured while paused does not count.
        QCOMPARE(take->duration, 2000ms);
        QCOMPARE(f.recorder->calls.mid(1),
                 (QStringList{u"pause"_qs, u"resume"_qs, u"pause"_qs, u"resume"_qs, u"stop"_qs}));
    }

    // The recorder ends the take at the limit; the session stops it for naming,
    // and a pause asked for meanwhile finds nothing left to pause.
    void limitStopsTheTakeForNaming_data()
    {
        QTest::addColumn<bool>("pausing");
        QTest::newRow("recording") << false;
        QTest::newRow("a pause asked at the limit") << true;
    }

    void limitStopsTheTakeForNaming()
    {
        QFETCH(bool, pausing);
        Fixture f;
        f.start();
        f.recorder->capture(59900ms);
        QCOMPARE(f.elapsed(), 59900ms);
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        test::LogCapture log;
        // 59900 + 1100 would be 61000 ms, but the length stops at 60 s because the recorder ends
        // the take at the configured limit.
        f.recorder->capture(1100ms); // more than there is room for
        QCOMPARE(f.elapsed(), 60s);
        std::optional<QString> paused;
        // The pause is issued after the limit was hit but before the session has moved to naming,
        // so it races the stop the session makes.
        if (pausing)
            f.session.pauseRecording([&](const QString &e) { paused = e; });
        QTRY_COMPARE(f.step(), RecordingStep::Naming);
        QCOMPARE(f.elapsed(), 60s);
        // The session issues exactly one stop even when a pause was also requested at the limit.
        QCOMPARE(f.recorder->calls.filter(u"stop"_qs).size(), 1);
        QVERIFY(log.lines(u"RecordingService"_qs).contains(u"Recording reached its limit"_qs));
        if (pausing) {
            QTRY_VERIFY(paused);
            // The pause finds the take already stopping and reports that nothing is recording, not
            // a recorder error.
            QCOMPARE(*paused, u"Not recording"_qs);
        }

        QVERIFY(f.save(u"Un minut"_qs));
        QCOMPARE(f.library()->recordings().first().duration, 60s);
    }

    void stopHandsTheTakeOverForNaming()
    {
        Fixture f;
        f.start();
        // Samples arrive in dBFS. levels() keeps each one in order while the take runs and is
        // cleared when the take stops.
        for (double level : {-20.0, -80.0, -20.0, -20.0})
            f.recorder->sample(level);
        QCOMPARE(f.session.levels(), (QList<double>{-20, -80, -20, -20}));
        f.recorder->capture(1500ms);
        const QString path = *f.session.state().filePath;
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->filePath, path);
        QCOMPARE(take->duration, 1500ms);
        // 1.5848931924611136 is 10 to the power 0.2, a 4 dB boost. In saveTake, three samples at
        // -20 give the same value, so the single -80 sample here does not change the gain.
        QCOMPARE(take->volumeGain, 1.5848931924611136);
        QCOMPARE(f.session.state(), (RecordingSessionState{.step = RecordingStep::Naming,
                                                           .elapsed = 1500ms,
                                                           .filePath = path,
                                                           .volumeGain = 1.5848931924611136,
                                                           .suggestedName = u"Înregistrare 1"_qs}));
        // The levels belong to the running take and are dropped at the stop. The file itself stays
        // on disk until it is saved or cancelled.
        QVERIFY(f.session.levels().isEmpty());
        QVERIFY(QFileInfo::exists(path)); // the take is kept for saving
        // While a take waits for its name, a new start is refused and a stop has nothing to stop,
        // and the step stays at Naming.
        QCOMPARE(f.start(), u"A take waits for its name"_qs);
        QCOMPARE(f.stop().second, u"Not recording"_qs);
        QCOMPARE(f.step(), RecordingStep::Naming);
    }

    // What the sheet's "Salvează" does: the take goes into the library under
    // the trimmed name, or the state says why it could not.
    void saveTake_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("inLibrary");  // recordings there already
        QTest::addColumn<bool>("nameTaken"); // a file holds the take's final name
        QTest::addColumn<QString>("outcome"); // "saved", "nothing" or "failed"

        QTest::newRow("trimmed name") << u"  Rugăciune de seară  "_qs << 0 << false << u"saved"_qs;
        QTest::newRow("blank name") << u"   "_qs << 0 << false << u"nothing"_qs;
        QTest::newRow("full library") << u"A"_qs << 10 << false << u"failed"_qs;
        QTest::newRow("final name taken") << u"A"_qs << 0 << true << u"failed"_qs;
    }

    void saveTake()
    {
        QFETCH(QString, name);
        QFETCH(int, inLibrary);
        QFETCH(bool, nameTaken);
        QFETCH(QString, outcome);
        Fixture f;
        for (int i = 1; i <= inLibrary; ++i) {
            const QString id = u"recording_"_qs + QString::number(i);
            // Library entries take their paths from the service's own path generator. Ten of them
            // make the full-library row.
            f.library()->add({.id = id, .name = id, .filePath = *f.service->generateFilePath(id), .duration = 1s});
        }
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        f.recorder->capture(2500ms);
        f.stop();
        const QString take = *f.session.state().filePath;
        const QString finalName = u"recording_1765710151123.m4a"_qs;
        // Creates a file under the name the save would rename the take to. The save must then fail
        // instead of overwriting that file.
        if (nameTaken)
            QVERIFY(QFile(f.folder() + u'/' + finalName).open(QIODevice::WriteOnly));

        const auto saved = f.save(name);
        // Only the trimmed-name row saves. A blank name gives nullopt without an error, and the
        // failing rows give nullopt with NotSaved in the state.
        QCOMPARE(saved.has_value(), outcome == u"saved"_qs);
        QCOMPARE(f.library()->recordings().size(), inLibrary + (saved ? 1 : 0));
        // A name that is blank after trimming is refused without touching the take, so the user
        // can type again.
        if (outcome == u"nothing") {
            QCOMPARE(f.step(), RecordingStep::Naming); // the name can be typed again
            QVERIFY(QFileInfo::exists(take));
            return;
        }
        // In both the saved and failed rows the hidden take file is gone. A failed save does not
        // keep it.
        QVERIFY(!QFileInfo::exists(take));
        if (outcome == u"failed") {
            QCOMPARE(f.session.state(), (RecordingSessionState{.failure = RecordingFailure::NotSaved,
                                                               .failureText = u"Înregistrarea nu a putut fi salvată."_qs}));
            // In the taken-name row, the file that was already there survives the failed save.
            QCOMPARE(QFileInfo::exists(f.folder() + u'/' + finalName), nameTaken); // what was there stays
            return;
        }
        QCOMPARE(f.session.state(), RecordingSessionState());
        QCOMPARE(*saved, f.library()->recordings().last());
        // The saved id is the hidden name without its dot and part suffix, so the file is renamed
        // to id plus .m4a.
        QCOMPARE(saved->id, u"recording_1765710151123"_qs);
        QCOMPARE(saved->name, name.trimmed());
        QCOMPARE(saved->filePath, f.folder() + u'/' + finalName);
        QCOMPARE(saved->duration, 2500ms);
        QCOMPARE(saved->volumeGain, 1.5848931924611136);
        QCOMPARE(f.files(), QStringList{finalName});
    }

    // The hint wants 3 s (15 samples) below -50 dBFS while recording; the
    // meter reads the last sample on a -60..0 dBFS scale.
    void silenceAndLevel()
    {
        Fixture f;
        f.start();
        // Samples come five per second, so 15 samples make the 3 s window. Fourteen at -70 fall
        // one short.
        for (int i = 0; i < 14; ++i)
            f.recorder->sample(-70);
        QVERIFY(!f.session.state().hearsNothing);
        // The fifteenth sample, -50.5, is below -50 dBFS and completes the window. The level
        // percentage maps -60..0 dBFS onto 0..100: (60 - 50.5) / 60 = 15.8, rounded to 16.
        f.recorder->sample(-50.5);
        QVERIFY(f.session.state().hearsNothing);
        QCOMPARE(f.session.state().level, -50.5);
        QCOMPARE(f.session.state().levelPercent(), 16);
        f.recorder->sample(-18);
        QVERIFY(!f.session.state().hearsNothing);
        // A single -18 sample breaks the silence and reads (60 - 18) / 60 = 70%.
        QCOMPARE(f.session.state().levelPercent(), 70);
        for (int i = 0; i < 15; ++i)
            f.recorder->sample(-160);
        QVERIFY(f.session.state().hearsNothing);
        QCOMPARE(f.session.state().levelPercent(), 0);
        // The hint is only raised while recording, so pausing clears it. Resuming brings it back
        // from the same retained samples, without a new 3 s wait.
        f.pause();
        QVERIFY(!f.session.state().hearsNothing);
        f.resume();
        QVERIFY(f.session.state().hearsNothing); // the same 3 s of silence
        f.recorder->sample(0);
        // 0 dBFS is the top of the scale, 100%.
        QCOMPARE(f.session.state().levelPercent(), 100);
    }

    void lostTakeEndsTheSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("error");
        QTest::newRow("fails while recording") << u"fail"_qs << false << u"disk full"_qs;
        QTest::newRow("fails while paused") << u"fail"_qs << true << u"disk full"_qs;
        QTest::newRow("fails while a pause waits") << u"failDuringPause"_qs << false << u"disk full"_qs;
        QTest::newRow("stop cannot finish the file") << u"finish"_qs << false << u"disk full"_qs;
        QTest::newRow("stop yields no file") << u"noPath"_qs << false << u"The recorder reported no file"_qs;
    }

    void lostTakeEndsTheSession()
    {
        QFETCH(QString, how);
        QFETCH(bool, paused);
        QFETCH(QString, error);
        Fixture f;
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        f.recorder->capture(2s);
        if (paused)
            f.pause();
        test::LogCapture log;
        std::optional<std::pair<std::optional<RecordingTake>, QString>> stopped;
        if (how == u"fail") {
            // The recorder loses the take on its own, outside any request. No stop is involved, so
            // the expected log line is the "Recording failed" one.
            f.recorder->failTake(error);
        } else if (how == u"failDuringPause") {
            std::optional<QString> pauseError;
            f.session.pauseRecording([&](const QString &e) { pauseError = e; });
            QTRY_VERIFY(!f.recorder->calls.filter(u"pause"_qs).isEmpty());
            // The failure arrives after the recorder has seen the pause but before the pause
            // answers. The pause's callback then receives the failure's message.
            f.recorder->failTake(error); // before the pause's answer arrives
            QTRY_VERIFY(pauseError);
            QCOMPARE(*pauseError, error);
        } else {
            // Both stop variants fail at the stop. One cannot finish the file, the other finishes
            // but names no file, and the take comes back empty with the error.
            f.recorder->failFinish = how == u"finish" ? error : QString();
            f.recorder->stopReportsNoPath = how == u"noPath";
            stopped = f.stop();
            QCOMPARE(stopped->first, std::nullopt);
            QCOMPARE(stopped->second, error);
        }
        QCOMPARE(f.session.state(), (RecordingSessionState{.error = error, .failure = RecordingFailure::Interrupted,
                                                           .failureText = u"Înregistrarea s-a întrerupt."_qs}));
        // Which log line is expected follows the path the loss took: through a stop, or a failure
        // reported by the recorder.
        const QString logged = stopped ? u"Failed to stop recording: "_qs : u"Recording failed: "_qs;
        QVERIFY2(log.lines(u"RecordingService"_qs).contains(logged + error), qPrintable(log.lines(u"RecordingService"_qs).join(u'\n')));
        QVERIFY(f.session.levels().isEmpty());
        // A lost take leaves no file, hidden or final, in the recordings folder.
        QCOMPARE(f.files(), QStringList());
        // After a loss outside a stop the session is no longer recording, so a stop is answered
        // with the "Not recording" error.
        if (!stopped) // a stop now has nothing to stop
            QCOMPARE(f.stop().second, u"Not recording"_qs);

        // The next take starts clean.
        f.recorder->failFinish.clear();
        f.recorder->stopReportsNoPath = false;
        QCOMPARE(f.start(), QString());
        QCOMPARE(f.session.state().error, QString());
        QCOMPARE(f.session.state().failure, RecordingFailure::None);
        f.recorder->capture(1s);
        const auto [take, stopError] = f.stop();
        QCOMPARE(stopError, QString());
        QCOMPARE(take->duration, 1s);
        // This take has no samples, and the gain of 1.0 shows that the three -20 samples from the
        // lost take were not carried into it.
        QCOMPARE(take->volumeGain, 1.0); // the lost take's samples are gone
    }

    // The list cannot be written (a full disk): nothing is listed, the sheet
    // says why and keeps the take under its hidden name; once there is room
    // the same take saves. Cancelled instead, it leaves no file.
    void saveOntoAFullDiskKeepsTheTake()
    {
        for (const bool retry : {true, false}) {
            Fixture f;
            f.start();
            f.recorder->capture(2s);
            f.stop();
            const QString take = *f.session.state().filePath;
            // Makes writing the recordings list to the preferences fail, which the session reports
            // as a full disk.
            f.store.failKeys = {u"custom_recordings"_qs};
            QVERIFY(!f.save(u"Seara"_qs));
            QVERIFY(f.library()->recordings().isEmpty());
            QCOMPARE(f.step(), RecordingStep::Naming);
            QCOMPARE(f.session.state().failure, RecordingFailure::NotSaved);
            QCOMPARE(f.session.state().failureText,
                     u"Înregistrarea nu a putut fi salvată: nu mai este loc pe disc."_qs);
            // The failed save leaves the take under its hidden part name, not renamed and not
            // deleted, so the same take can be saved again.
            QCOMPARE(f.files(), QStringList{QFileInfo(take).fileName()});
            // Nothing partial reaches the store for that key.
            QVERIFY(!f.store.values.contains(u"custom_recordings"_qs));

            f.store.failKeys.clear();
            if (!retry) {
                f.cancel();
                QVERIFY(f.files().isEmpty());
                QVERIFY(f.library()->recordings().isEmpty());
                continue;
            }
            const auto saved = f.save(u"Seara"_qs);
            QVERIFY(saved);
            QCOMPARE(f.session.state(), RecordingSessionState());
            QCOMPARE(f.files(), QStringList{saved->id + u".m4a"_qs});
            // The store is written after the save completes, so the check retries until the list
            // holds the new id.
            QTRY_VERIFY(f.store.values.value(u"custom_recordings"_qs).toString().contains(saved->id));
        }
    }

    void twoTakesInARowAreSeparate()
    {
        Fixture f;
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-10);
        const auto first = f.stop().first;
        QVERIFY(f.save(u"Prima"_qs));
        // Without the clock moving, the second take would be given the same file name as the
        // first.
        f.clock->advance(5ms);
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        const auto second = f.stop().first;
        // The first take's -10 samples give 10 to the power -0.3, a 6 dB cut. The second take's
        // -20 samples give the same 4 dB boost as elsewhere.
        QCOMPARE(first->volumeGain, std::pow(10.0, -0.3));
        QCOMPARE(second->volumeGain, 1.5848931924611136);
        QVERIFY(*first->filePath != *second->filePath);
        // The saved first take sits under its final name. The second, stopped but not saved, keeps
        // its hidden part name, and the dot sorts it first.
        QCOMPARE(f.files(), (QStringList{u".recording_1765710151128.part.m4a"_qs, u"recording_1765710151123.m4a"_qs}));
    }

    // Cancel leaves the sheet ready from anywhere, and no file of the take behind.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("recording") << u"recording"_qs;
        QTest::newRow("paused") << u"paused"_qs;
        QTest::newRow("naming") << u"naming"_qs;
        QTest::newRow("refused") << u"refused"_qs;
        QTest::newRow("after a lost take") << u"lost"_qs;
    }

    void cancelLeavesNothing()
    {
        QFETCH(QString, stage);
        Fixture f;
        // Only the refused row withholds access. A device is listed for every row, so refused is
        // the only way a start fails here.
        f.recorder->permissionGranted = stage != u"refused";
        f.recorder->devices = {{"mic", u"Microfon"_qs}};
        f.start();
        f.recorder->capture(2s);
        if (stage == u"paused")
            f.pause();
        if (stage == u"naming")
            f.stop();
        if (stage == u"lost")
            f.recorder->failTake(u"disk full"_qs);
        // A refused start never creates a file and a lost take removes its own. Every other stage
        // has one hidden take file before the cancel.
        QCOMPARE(f.files().size(), stage == u"refused" || stage == u"lost" ? 0 : 1);
        f.cancel();
        QCOMPARE(f.session.state(), RecordingSessionState());
        QVERIFY(f.files().isEmpty());
        // Cancel also returns the recorder itself to Idle, whatever stage it was in.
        QCOMPARE(f.recorder->state(), AudioRecorder::State::Idle);
    }

    void cancelWhenIdleDoesNothing()
    {
        Fixture f;
        f.cancel();
        QCOMPARE(f.session.state(), RecordingSessionState());
        // With nothing under way, cancel does not reach the recorder at all.
        QVERIFY(f.recorder->calls.isEmpty());
    }

    void failuresLeaveTheStatesThatWereThere()
    {
        Fixture f;
        f.recorder->failStart = u"busy"_qs;
        // QTest::ignoreMessage takes the expected warning, so the test does not report it as an
        // unexpected message.
        QTest::ignoreMessage(QtWarningMsg, "Failed to start recording: busy");
        QCOMPARE(f.start(), u"busy"_qs);
        QCOMPARE(f.session.state().failure, RecordingFailure::NotStarted);

        f.recorder->failStart.clear();
        f.start();
        f.recorder->failPause = u"no pause"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to pause recording: no pause");
        QCOMPARE(f.pause(), u"no pause"_qs);
        // A failed pause leaves the take recording, and the next 100 ms still counts.
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        f.recorder->capture(100ms);
        QCOMPARE(f.elapsed(), 100ms); // the take still runs

        f.recorder->failPause.clear();
        f.pause();
        f.recorder->failResume = u"no resume"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to resume recording: no resume");
        QCOMPARE(f.resume(), u"no resume"_qs);
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        f.recorder->capture(100ms);
        // A failed resume leaves the take paused, and sound captured now is not counted.
        QCOMPARE(f.elapsed(), 100ms); // still paused

        f.recorder->failResume.clear();
        f.resume();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        // A failed stop keeps the take. Elapsed then stays at the 100 ms counted so far, even
        // though the recorder keeps capturing.
        f.recorder->failStop = u"no stop"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to stop recording: no stop");
        QCOMPARE(f.stop().second, u"no stop"_qs);
        QCOMPARE(f.session.state().error, QString()); // the take is still there
        f.recorder->capture(1s);
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        // After a stop was requested, reports no longer move elapsed and new samples are ignored,
        // even though the stop failed.
        QCOMPARE(f.elapsed(), 100ms); // frozen once a stop was asked for
        f.recorder->sample(-80);      // and no more samples

        f.recorder->failStop.clear();
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->volumeGain, 1.5848931924611136); // the samples were kept
        // The file holds the 100 ms counted before, plus the 1 s captured after the failed stop,
        // for 1100 ms. The gain still comes from the three -20 samples, not from the -80 one.
        QCOMPARE(take->duration, 1100ms);              // all the file holds
    }

    void requestsWaitForTheOneBefore()
    {
        Fixture f;
        // Both starts and the stop are asked for before the first start completes.
        QStringList results;
        // The requests are queued. Each waits for the one before it, so the second start runs only
        // after the first has finished.
        f.session.startRecording([&](const QString &e) { results.append(u"start:"_qs + e); });
        f.session.startRecording([&](const QString &e) { results.append(u"start:"_qs + e); });
        f.session.stopRecording([&](const std::optional<RecordingTake> &t, const QString &e) {
            results.append(u"stop:"_qs + (t && t->filePath ? QFileInfo(*t->filePath).fileName() : e));
        });
        QTRY_COMPARE(results.size(), 3);
        // The second start finds a take already running, and the stop applies to the first start's
        // take.
        QCOMPARE(results, (QStringList{u"start:"_qs, u"start:A take is already running"_qs,
                                       u"stop:.recording_1765710151123.part.m4a"_qs}));
        // The refused second start never reaches the recorder, so the log holds one start and one
        // stop.
        QCOMPARE(f.recorder->calls.size(), 2); // one start, one stop
        QCOMPARE(f.status(), RecordingSessionStatus::Idle);
        QCOMPARE(f.step(), RecordingStep::Naming);
    }

    // The container goes while a take runs and a stop is on its way: the
    // subscriptions and the stop's answer go with the session.
    void tearDownWhileRecordingIsClean()
    {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        // The container is allocated on the heap so that it can be deleted in the middle of the
        // test, while the stop is still pending.
        auto *container = new ProviderContainer;
        container->overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        auto *recorder = new test::FakeAudioRecorder;
        container->overrideWithValue(recordingServiceProvider,
                                     std::make_shared<RecordingService>(std::unique_ptr<AudioRecorder>(recorder),
                                                                        [&] { return documents.path(); }));
        // Here the session comes from the container's provider, so the container owns it and
        // deleting the container destroys it.
        auto *session = container->read(recordingSessionProvider);
        bool started = false;
        session->startRecording([&](const QString &) { started = true; });
        QTRY_VERIFY(started);
        recorder->capture(500ms);
        QCOMPARE(session->state().elapsed, 500ms);
        bool answered = false;
        session->stopRecording([&](const std::optional<RecordingTake> &, const QString &) { answered = true; });
        QSignalSpy gone(session, &QObject::destroyed);
        // Deleting the container must destroy the session right away. The spy sees exactly one
        // destroyed signal.
        delete container;
        QCOMPARE(gone.size(), 1);
        // Flushing posted events and the event loop delivers anything still queued from the
        // pending stop. The callback must not run, because its session is already gone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }

    void drivenFromQml()
    {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        ProviderContainer container;
        container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        // This recorder receives no capture or sample calls, so the take has zero length and no
        // levels.
        container.overrideWithValue(recordingServiceProvider,
                                    std::make_shared<RecordingService>(std::make_unique<test::FakeAudioRecorder>(),
                                                                       [&] { return documents.path(); }));
        QQmlEngine engine;
        // qrc:/qt/qml is where Qt 6 places QML modules embedded in resources, and the import below
        // searches it.
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        // Attaching the container to the engine lets the QML code refer to
        // RecordingSessionNotifier, RecordingsNotifier and RecordingSessionStatus by name.
        container.attach(&engine);
        QQmlComponent component(&engine);
        // Each callback starts the next step, so the log records whether recording was true inside
        // start and false inside stop. It also records the gain, the suggested name and the
        // library size after the save.
        component.setData(R"(
            import QtQml
            import Vestrana
            QtObject {
                property string log: ""
                property var saved
                property bool recording: RecordingSessionNotifier.state.status === RecordingSessionStatus.Recording
                Component.onCompleted: {
                    RecordingSessionNotifier.start(function(error) {
                        log += "started " + recording + ";"
                        RecordingSessionNotifier.stop(function(take) {
                            log += "stopped " + recording + " " + take.volumeGain + " "
                                + RecordingSessionNotifier.state.suggestedName + ";"
                            RecordingSessionNotifier.save("  Seara  ", function(recording) {
                                saved = recording
                                log += "saved " + recording.name + " " + RecordingsNotifier.recordings.length + ";"
                            })
                        })
                    })
                }
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The gain of 1 comes from a take with no samples. The saved name is the trimmed form of
        // the padded string passed to save.
        QTRY_COMPARE(root->property("log").toString(),
                     u"started true;stopped false 1 Înregistrare 1;saved Seara 1;"_qs);
        const auto saved = root->property("saved").value<CustomRecording>();
        QVERIFY(saved.id.startsWith(u"recording_"_qs));
        QCOMPARE(saved.filePath, documents.path() + u"/recordings/"_qs + saved.id + u".m4a"_qs);
        QCOMPARE(QDir(documents.path() + u"/recordings"_qs).entryList(QDir::Files | QDir::Hidden),
                 QStringList{saved.id + u".m4a"_qs});
        // The take captured no sound, yet the saved recording holds a duration of one second.
        QCOMPARE(saved.duration, 1s); // a zero-length take is saved as one second
    }
};

// QTEST_MAIN supplies main() for this test class. The moc file is included because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestRecordingSession)
#include "tst_recording_session.moc"
