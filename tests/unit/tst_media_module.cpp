/*
 * Tests DeferredAudioPlayer and DeferredAudioRecorder, which hold a factory and call it only when
 * a real object is first needed, then pass calls and signals through to that object. The first two
 * tests use fakes to check that the factory runs once and that state set beforehand, such as
 * volume, carries over. The third uses MediaModule with no audio module beside the program: a
 * session ends with an error, each MediaModule logs its failed load once, and the player and
 * recorder it returns still answer asynchronously.
 */
#include "audio/blessing_audio_handler.h"
#include "audio/deferred_audio_player.h"
#include "audio/deferred_audio_recorder.h"
#include "audio/media_module.h"
#include "fake_audio_player.h"
#include "fake_audio_recorder.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using PS = AudioPlayer::ProcessingState;

// The stand-ins that load the audio module on first use, and what the app
// does when the module is not there (this test program has none beside it).
class TestMediaModule : public QObject
{
    Q_OBJECT

private slots:
    void deferredPlayerCreatesTheRealOneOnTheFirstLoadOnly()
    {
        int created = 0;
        test::FakeAudioPlayer *fake = nullptr;
        // The factory counts its calls and sets up the fake: "a" plays for 2 s, and "bad" fails
        // with "broken".
        DeferredAudioPlayer player([&] {
            ++created;
            auto p = std::make_unique<test::FakeAudioPlayer>();
            fake = p.get();
            fake->lengths.insert(u"a"_qs, 2s);
            fake->failingSources.insert(u"bad"_qs, u"broken"_qs);
            return p;
        });
        QSignalSpy states(&player, &AudioPlayer::stateChanged);
        QSignalSpy positions(&player, &AudioPlayer::positionChanged);
        QSignalSpy errors(&player, &AudioPlayer::errorOccurred);

        // An idle player: nothing to play, pause or stop, and the volume is kept for later.
        player.setVolume(2.5);
        player.play();
        player.pause();
        player.stop();
        QCOMPARE(created, 0);
        QCOMPARE(player.state(), AudioPlayer::State{});
        QCOMPARE(player.volume(), 2.5);
        QVERIFY(states.isEmpty());

        std::optional<AudioPlayer::LoadResult> result;
        // load is what runs the factory, so created is 1 as soon as load returns, while the result
        // arrives later from the event loop.
        player.load(u"a"_qs, [&](const AudioPlayer::LoadResult &r) { result = r; });
        QCOMPARE(created, 1);
        QCOMPARE(fake->volumes, QList<double>{2.5});
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->ok());
        QCOMPARE(player.duration(), std::optional<std::chrono::microseconds>(2s));

        player.play();
        QCOMPARE(player.state(), (AudioPlayer::State{true, PS::Ready}));
        // Positions and states from the real player are re-emitted by the deferred one.
        fake->emitPosition(700ms);
        QCOMPARE(player.position(), std::chrono::microseconds(700ms));
        QCOMPARE(positions.size(), 1);
        QCOMPARE(states.last().at(0).value<AudioPlayer::State>(), (AudioPlayer::State{true, PS::Ready}));
        player.setVolume(0.5);
        QCOMPARE(fake->volume(), 0.5);

        result.reset();
        // A second load goes to the same real player: created stays 1, and the fake has seen both
        // sources. The failure reaches both the callback and errorOccurred.
        player.load(u"bad"_qs, [&](const AudioPlayer::LoadResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->error, u"broken"_qs);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(created, 1);
        QCOMPARE(fake->loads, (QStringList{u"a"_qs, u"bad"_qs}));
    }

    void deferredRecorderCreatesTheRealOneWhenFirstAsked()
    {
        int created = 0;
        test::FakeAudioRecorder *fake = nullptr;
        DeferredAudioRecorder recorder([&] {
            ++created;
            auto r = std::make_unique<test::FakeAudioRecorder>();
            fake = r.get();
            return r;
        });
        // Asking for the state does not run the factory; the permission query does.
        QCOMPARE(recorder.state(), AudioRecorder::State::Idle);
        QCOMPARE(created, 0);

        std::optional<bool> granted;
        recorder.hasPermission([&](bool g) { granted = g; });
        QCOMPARE(created, 1);
        QTRY_COMPARE(granted, std::optional<bool>(true));

        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        QSignalSpy failures(&recorder, &AudioRecorder::failed);
        std::optional<QString> started;
        // The start callback receives an empty string on success.
        recorder.start({}, QDir::temp().filePath(u"vestrana-deferred-take.m4a"_qs), [&](const QString &e) { started = e; });
        QTRY_COMPARE(started, std::optional<QString>(QString()));
        QCOMPARE(recorder.state(), AudioRecorder::State::Recording);
        fake->sample(-9.0);
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().first().toDouble(), -9.0);
        // A failure from the real recorder is re-emitted by the deferred one.
        emit fake->failed(u"disk full"_qs);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(created, 1);
        QFile::remove(QDir::temp().filePath(u"vestrana-deferred-take.m4a"_qs));
    }

    void withoutTheModuleASessionFailsAndIsLoggedOnce()
    {
        test::LogCapture log;
        MediaModule media;
        auto handler = std::make_unique<BlessingAudioHandler>(
            std::make_unique<DeferredAudioPlayer>([&media] { return media.createAudioPlayer(); }),
            std::make_shared<SystemClock>());
        QList<PlaybackState> states;
        connect(handler.get(), &BlessingAudioHandler::playbackStateStream, this,
                [&](const PlaybackState &s) { states.append(s); });
        // The session's player loads through the module and fails, so the last state carries an
        // error and is not playing.
        handler->startSession({.formulaId = u"formula1"_qs}, std::nullopt);
        QTRY_VERIFY(!states.isEmpty() && states.last().errorMessage.has_value());
        QVERIFY(!states.last().isPlaying);

        // A second player (and a recorder) reuse the first attempt's outcome.
        auto player = media.createAudioPlayer();
        auto recorder = media.createAudioRecorder();
        const QStringList warnings = log.lines(u"MediaModule"_qs);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String(media_module::fileName)), qPrintable(warnings.first()));
        // The outcome belongs to its owner, not to the process: another owner tries again.
        MediaModule another;
        another.createAudioImporter();
        QCOMPARE(log.lines(u"MediaModule"_qs).size(), 2);

        // The player's contract holds: Loading at once, done never inside load(),
        // an interrupted load told so, the last one failing with the reason.
        QSignalSpy states2(player.get(), &AudioPlayer::stateChanged);
        QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
        QStringList results;
        // Two loads back to back: neither callback runs inside load. The first is cancelled as
        // interrupted, only the second fails with the reason and raises errorOccurred, and the
        // state goes Loading, then Idle.
        player->load(u":/assets/audio/gong.mp3"_qs, [&](const AudioPlayer::LoadResult &r) { results << r.error; });
        player->load(u":/assets/audio/gong.mp3"_qs, [&](const AudioPlayer::LoadResult &r) { results << r.error; });
        QVERIFY(results.isEmpty());
        QCOMPARE(player->state(), (AudioPlayer::State{false, PS::Loading}));
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results.first(), u"Loading interrupted"_qs);
        QVERIFY2(results.last().contains(u"audio playback is unavailable"_qs), qPrintable(results.last()));
        QCOMPARE(player->state(), AudioPlayer::State{});
        QCOMPARE(errors.size(), 1);
        QCOMPARE(states2.size(), 2); // Loading, then Idle

        // Without a microphone module the dialog is refused, and a take cannot start.
        std::optional<bool> granted;
        std::optional<QString> startError;
        // Neither callback runs inside its call: granted is still empty right after. The
        // permission then comes back false, and start reports a non-empty error without creating
        // the file.
        recorder->hasPermission([&](bool g) { granted = g; });
        recorder->start({}, QDir::temp().filePath(u"never.m4a"_qs), [&](const QString &e) { startError = e; });
        QVERIFY(!granted.has_value());
        QTRY_VERIFY(startError.has_value());
        QCOMPARE(granted, std::optional<bool>(false));
        QVERIFY(!startError->isEmpty());
        QVERIFY(!QFile::exists(QDir::temp().filePath(u"never.m4a"_qs)));
    }
};

QTEST_GUILESS_MAIN(TestMediaModule)
#include "tst_media_module.moc"
