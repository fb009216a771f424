#include "app/entries.h"
#include "audio/recording_service.h"
#include "ui/recording_session_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_recorder.h"
#include "fake_clock.h"
#include "fake_preferences_store.h"
#include "log_capture.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VestranaPlugin)

using namespace vestrana;
using namespace std::chrono_literals;

// One take's state machine over a scripted recorder and a hand-moved clock.
class TestRecordingSession : public QObject
{
    Q_OBJECT
private:
    struct Fixture {
        QTemporaryDir documents;
        test::FakeAudioRecorder *recorder = new test::FakeAudioRecorder;
        RecordingService service{std::unique_ptr<AudioRecorder>(recorder), [this] { return documents.path(); }};
        std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
        RecordingSessionNotifier session{&service, clock};

        QString folder() const { return documents.path() + u"/recordings"_qs; }
        QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
        RecordingSessionStatus status() const { return session.state().status; }
        std::chrono::microseconds elapsed() const { return session.state().elapsed; }

        QString start()
        {
            std::optional<QString> result;
            session.startRecording([&](const QString &e) { result = e; });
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
            if (!QTest::qWaitFor([&] { return result.has_value(); }, 1000))
                return {std::nullopt, u"(no completion)"_qs};
            return *result;
        }
        void cancel()
        {
            bool done = false;
            session.cancelRecording([&] { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));
        }
    };

private slots:
    void startWithAccessRefusedChangesNothing()
    {
        Fixture f;
        f.recorder->permissionGranted = false;
        QSignalSpy changes(&f.session, &RecordingSessionNotifier::stateChanged);
        QCOMPARE(f.start(), QString());
        QCOMPARE(f.session.state(), RecordingSessionState());
        QCOMPARE(changes.size(), 0);
        QVERIFY(f.files().isEmpty());
        QCOMPARE(f.clock->runningTickers(), 0);
    }

    void startNamesTheTakeAfterTheClock()
    {
        Fixture f;
        QCOMPARE(f.start(), QString());
        // Hidden until the library keeps it under its final name.
        const QString expected = f.folder() + u"/.recording_1765710151123.part.m4a"_qs;
        QCOMPARE(f.session.state(), (RecordingSessionState{RecordingSessionStatus::Recording, 0us, expected}));
        QCOMPARE(f.recorder->calls, QStringList{u"start "_qs + expected});
    }

    void elapsedCountsWholeTicks()
    {
        Fixture f;
        f.start();
        QSignalSpy changes(&f.session, &RecordingSessionNotifier::stateChanged);
        f.clock->advance(3250ms);
        QCOMPARE(f.elapsed(), 3200ms);
        QCOMPARE(changes.size(), 32); // every tick publishes
    }

    void pausesDoNotCount()
    {
        Fixture f;
        f.start();
        f.clock->advance(2050ms);
        QCOMPARE(f.pause(), QString());
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        QCOMPARE(f.clock->runningTickers(), 0);
        f.clock->advance(10s);
        QCOMPARE(f.elapsed(), 2000ms);

        QCOMPARE(f.resume(), QString());
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        // A fresh ticker: the 50 ms run before the pause are not counted.
        f.clock->advance(99ms);
        QCOMPARE(f.elapsed(), 2000ms);
        f.clock->advance(901ms);
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->duration, 3000ms);
        QCOMPARE(f.recorder->calls.mid(1), (QStringList{u"pause"_qs, u"resume"_qs, u"stop"_qs}));
    }

    void elapsedStopsAtTheLimitWithoutStopping()
    {
        Fixture f;
        f.start();
        f.clock->advance(59900ms);
        QCOMPARE(f.elapsed(), 59900ms);
        QSignalSpy changes(&f.session, &RecordingSessionNotifier::stateChanged);
        f.clock->advance(1100ms);
        QCOMPARE(f.elapsed(), 60s);
        QCOMPARE(changes.size(), 11);
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        QCOMPARE(f.stop().first->duration, 60s);
    }

    void stopReturnsTheTakeAndResets()
    {
        Fixture f;
        f.start();
        for (double level : {-20.0, -80.0, -20.0, -20.0})
            f.recorder->sample(level);
        QCOMPARE(f.session.levels(), (QList<double>{-20, -80, -20, -20}));
        f.clock->advance(1500ms);
        const QString path = *f.session.state().filePath;
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->filePath, path);
        QCOMPARE(take->duration, 1500ms);
        QCOMPARE(take->volumeGain, 1.5848931924611136);
        QCOMPARE(f.session.state(), RecordingSessionState());
        QVERIFY(f.session.levels().isEmpty());
        QCOMPARE(f.clock->runningTickers(), 0);
        QVERIFY(QFileInfo::exists(path)); // the take is kept for saving
    }

    // However the recorder loses the take, the session ends it: idle with the
    // error, no ticker, no samples, no file, and no take returned.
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
        f.clock->advance(2s);
        if (paused)
            f.pause();
        test::LogCapture log;
        std::optional<std::pair<std::optional<RecordingTake>, QString>> stopped;
        if (how == u"fail") {
            f.recorder->failTake(error);
        } else if (how == u"failDuringPause") {
            std::optional<QString> pauseError;
            f.session.pauseRecording([&](const QString &e) { pauseError = e; });
            QTRY_VERIFY(!f.recorder->calls.filter(u"pause"_qs).isEmpty());
            f.recorder->failTake(error); // before the pause's answer arrives
            QTRY_VERIFY(pauseError);
            QCOMPARE(*pauseError, error);
        } else {
            f.recorder->failFinish = how == u"finish" ? error : QString();
            f.recorder->stopReportsNoPath = how == u"noPath";
            stopped = f.stop();
            QCOMPARE(stopped->first, std::nullopt);
            QCOMPARE(stopped->second, error);
        }
        QCOMPARE(f.session.state(), (RecordingSessionState{.error = error}));
        const QString logged = stopped ? u"Failed to stop recording: "_qs : u"Recording failed: "_qs;
        QVERIFY2(log.lines(u"RecordingService"_qs).contains(logged + error), qPrintable(log.lines(u"RecordingService"_qs).join(u'\n')));
        QCOMPARE(f.clock->runningTickers(), 0);
        QVERIFY(f.session.levels().isEmpty());
        QCOMPARE(f.files(), QStringList());
        f.recorder->sample(-20); // no subscription is left
        QVERIFY(f.session.levels().isEmpty());
        if (!stopped) // a stop now has nothing to stop
            QCOMPARE(f.stop().second, u"Not recording"_qs);

        // The next take starts clean.
        f.recorder->failFinish.clear();
        f.recorder->stopReportsNoPath = false;
        QCOMPARE(f.start(), QString());
        QCOMPARE(f.session.state().error, QString());
        f.clock->advance(1s);
        const auto [take, stopError] = f.stop();
        QCOMPARE(stopError, QString());
        QCOMPARE(take->duration, 1s);
        QCOMPARE(take->volumeGain, 1.0); // the lost take's samples are gone
    }

    void twoTakesInARowAreSeparate()
    {
        Fixture f;
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-10);
        const auto first = f.stop().first;
        f.clock->advance(5ms);
        f.start();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        const auto second = f.stop().first;
        QCOMPARE(first->volumeGain, std::pow(10.0, -0.3));
        QCOMPARE(second->volumeGain, 1.5848931924611136);
        QVERIFY(*first->filePath != *second->filePath);
        QCOMPARE(f.files().size(), 2);
    }

    void cancelDeletesTheTake()
    {
        Fixture f;
        f.start();
        f.pause();
        QCOMPARE(f.files().size(), 1);
        f.cancel();
        QCOMPARE(f.session.state(), RecordingSessionState());
        QVERIFY(f.files().isEmpty());
        QCOMPARE(f.clock->runningTickers(), 0);
    }

    void cancelWhenIdleDoesNothing()
    {
        Fixture f;
        f.cancel();
        QCOMPARE(f.session.state(), RecordingSessionState());
        QVERIFY(f.recorder->calls.isEmpty());
    }

    void failuresLeaveTheStatesThatWereThere()
    {
        Fixture f;
        f.recorder->failStart = u"busy"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to start recording: busy");
        QCOMPARE(f.start(), u"busy"_qs);
        QCOMPARE(f.session.state(), RecordingSessionState());
        QCOMPARE(f.clock->runningTickers(), 0);

        f.recorder->failStart.clear();
        f.start();
        f.recorder->failPause = u"no pause"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to pause recording: no pause");
        QCOMPARE(f.pause(), u"no pause"_qs);
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        f.clock->advance(100ms);
        QCOMPARE(f.elapsed(), 100ms); // the ticker still runs

        f.recorder->failPause.clear();
        f.pause();
        f.recorder->failResume = u"no resume"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to resume recording: no resume");
        QCOMPARE(f.resume(), u"no resume"_qs);
        QCOMPARE(f.status(), RecordingSessionStatus::Paused);
        QCOMPARE(f.clock->runningTickers(), 0);

        f.recorder->failResume.clear();
        f.resume();
        for (int i = 0; i < 3; ++i)
            f.recorder->sample(-20);
        f.recorder->failStop = u"no stop"_qs;
        QTest::ignoreMessage(QtWarningMsg, "Failed to stop recording: no stop");
        QCOMPARE(f.stop().second, u"no stop"_qs);
        QCOMPARE(f.session.state().error, QString()); // the take is still there
        f.clock->advance(1s);
        QCOMPARE(f.status(), RecordingSessionStatus::Recording);
        QCOMPARE(f.elapsed(), 100ms); // frozen: the ticker is gone
        f.recorder->sample(-80);      // the subscription is gone too

        f.recorder->failStop.clear();
        const auto [take, error] = f.stop();
        QCOMPARE(error, QString());
        QCOMPARE(take->volumeGain, 1.5848931924611136); // the samples were kept
    }

    void requestsWaitForTheOneBefore()
    {
        Fixture f;
        // Both starts and the stop are asked for before the first start completes.
        QStringList results;
        f.session.startRecording([&](const QString &e) { results.append(u"start:"_qs + e); });
        f.session.startRecording([&](const QString &e) { results.append(u"start:"_qs + e); });
        f.session.stopRecording([&](const std::optional<RecordingTake> &t, const QString &e) {
            results.append(u"stop:"_qs + (t && t->filePath ? QFileInfo(*t->filePath).fileName() : e));
        });
        QTRY_COMPARE(results.size(), 3);
        QCOMPARE(results, (QStringList{u"start:"_qs, u"start:A take is already running"_qs,
                                       u"stop:.recording_1765710151123.part.m4a"_qs}));
        QCOMPARE(f.recorder->calls.size(), 2); // one start, one stop
        QCOMPARE(f.status(), RecordingSessionStatus::Idle);
    }

    void tearDownWhileRecordingIsClean()
    {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        auto *container = new ProviderContainer;
        container->overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        auto *recorder = new test::FakeAudioRecorder;
        container->overrideWithValue(recordingServiceProvider,
                                     std::make_shared<RecordingService>(std::unique_ptr<AudioRecorder>(recorder),
                                                                        [&] { return documents.path(); }));
        auto *session = container->read(recordingSessionProvider);
        bool started = false;
        session->startRecording([&](const QString &) { started = true; });
        QTRY_VERIFY(started);
        QSignalSpy ticks(session, &RecordingSessionNotifier::stateChanged);
        QTRY_VERIFY(ticks.size() >= 2); // the real ticker runs
        delete container;
        QTest::qWait(250); // a ticker left behind would crash here
    }

    void drivenFromQml()
    {
        QTemporaryDir documents;
        test::FakePreferencesStore store;
        ProviderContainer container;
        container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        container.overrideWithValue(recordingServiceProvider,
                                    std::make_shared<RecordingService>(std::make_unique<test::FakeAudioRecorder>(),
                                                                       [&] { return documents.path(); }));
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        container.attach(&engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Vestrana
            QtObject {
                property string log: ""
                property var saved
                property bool recording: RecordingSessionNotifier.state.status === RecordingSessionStatus.Recording
                Component.onCompleted: RecordingSessionNotifier.hasPermission(function(granted) {
                    log += "permission " + granted + ";"
                    RecordingSessionNotifier.start(function(error) {
                        log += "started " + recording + ";"
                        RecordingSessionNotifier.stop(function(take) {
                            log += "stopped " + recording + " " + take.volumeGain + ";"
                            saved = RecordingsNotifier.saveTake("  Seara  ", take.filePath, take.durationUs,
                                                                take.volumeGain)
                            log += "found " + RecordingsNotifier.findById(saved.id).name + " "
                                + RecordingsNotifier.recordings.length + ";"
                        })
                    })
                })
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QTRY_COMPARE(root->property("log").toString(),
                     u"permission true;started true;stopped false 1;found Seara 1;"_qs);
        const auto saved = root->property("saved").value<CustomRecording>();
        QVERIFY(saved.id.startsWith(u"recording_"_qs));
        QCOMPARE(saved.filePath, documents.path() + u"/recordings/"_qs + saved.id + u".m4a"_qs);
        QCOMPARE(QDir(documents.path() + u"/recordings"_qs).entryList(QDir::Files | QDir::Hidden),
                 QStringList{saved.id + u".m4a"_qs});
        QCOMPARE(saved.duration, 1s); // a zero-length take is saved as one second
    }
};

QTEST_MAIN(TestRecordingSession)
#include "tst_recording_session.moc"
