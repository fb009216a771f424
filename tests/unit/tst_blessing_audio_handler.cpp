#include "desktop/now_playing_publisher.h"
#include "fake_audio_player.h"
#include "fake_clock.h"
#include "queued_events.h"
#include "core/formula.h"
#include "core/now_playing.h"
#include "audio/blessing_audio_handler.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using Phase = PlaybackPhase;

namespace {
const char *phaseName(Phase p)
{
    switch (p) {
    case Phase::Idle: return "idle";
    case Phase::Formula: return "formula";
    case Phase::Music: return "music";
    case Phase::Bell: return "bell";
    case Phase::ThanksgivingFormula: return "thanksgiving";
    case Phase::Complete: return "complete";
    }
    return "?";
}
} // namespace

// The session player against a scripted audio player, with the desktop's
// now-playing entry it feeds.
class TestBlessingAudioHandler : public QObject
{
    Q_OBJECT

    test::FakeAudioPlayer *fake = nullptr;
    std::shared_ptr<test::FakeClock> clock;
    std::unique_ptr<BlessingAudioHandler> handler;
    std::unique_ptr<NowPlayingPublisher> desktop;
    QList<PlaybackState> states;

    void settle() { test::processQueuedEvents(); }

    // Completes every step until the session completes; returns "phase@cycle" per new step.
    QStringList playThrough()
    {
        QStringList steps;
        for (int guard = 0; guard < 500; ++guard) {
            settle();
            const PlaybackState &s = states.last();
            steps << QStringLiteral("%1@%2").arg(QLatin1String(phaseName(s.phase))).arg(s.currentCycle);
            if (s.phase == Phase::Complete || s.errorMessage)
                break;
            fake->complete();
        }
        return steps;
    }

private slots:
    void init()
    {
        auto player = std::make_unique<test::FakeAudioPlayer>();
        fake = player.get();
        clock = std::make_shared<test::FakeClock>();
        handler = std::make_unique<BlessingAudioHandler>(std::move(player), clock);
        desktop = std::make_unique<NowPlayingPublisher>(handler.get());
        states.clear();
        connect(handler.get(), &BlessingAudioHandler::playbackStateStream, this,
                [this](const PlaybackState &s) { states.append(s); });
    }

    void cleanup()
    {
        desktop.reset();
        handler.reset();
    }

    void phaseSequences_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("repetitions");
        QTest::addColumn<bool>("bell");
        QTest::addColumn<bool>("thanks");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("music only, 3 cycles, gong")
            << QString() << 3 << true << false
            << QStringList{u"music@1"_qs, u"bell@1"_qs, u"music@2"_qs, u"bell@2"_qs, u"music@3"_qs, u"bell@3"_qs, u"complete@3"_qs};
        QTest::newRow("formula, gong and thanksgiving, 1 cycle")
            << u"formula1"_qs << 1 << true << true
            << QStringList{u"formula@1"_qs, u"music@1"_qs, u"bell@1"_qs, u"thanksgiving@1"_qs, u"complete@1"_qs};
        QTest::newRow("formula, no gong, 2 cycles")
            << u"formula2"_qs << 2 << false << false
            << QStringList{u"formula@1"_qs, u"music@1"_qs, u"formula@2"_qs, u"music@2"_qs, u"complete@2"_qs};
        QTest::newRow("thanksgiving without gong")
            << QString() << 1 << false << true
            << QStringList{u"music@1"_qs, u"thanksgiving@1"_qs, u"complete@1"_qs};
    }

    void phaseSequences()
    {
        QFETCH(QString, formula);
        QFETCH(int, repetitions);
        QFETCH(bool, bell);
        QFETCH(bool, thanks);
        QFETCH(QStringList, expected);

        SessionConfig config{.cycleDuration = 90s, .repetitions = repetitions, .bellEnabled = bell,
                             .thanksgivingFormulaEnabled = thanks};
        if (!formula.isEmpty())
            config.formulaId = formula;
        handler->startSession(config, std::nullopt);
        QCOMPARE(playThrough(), expected);

        const PlaybackState done = states.last();
        QCOMPARE(done.totalCycles, qint64(repetitions));
        QCOMPARE(done.currentCycle, qint64(repetitions));
        QCOMPARE(done.totalDuration, 90s); // the cycle, not the session's running time
        QCOMPARE(done.position, 0us);
        QVERIFY(!done.isPlaying);
        QCOMPARE(done.nowPlaying.announcement, u"Sesiune completă"_qs);
        QCOMPARE(fake->state().processingState, AudioPlayer::ProcessingState::Idle);
        QVERIFY(!desktop->mediaItem());
    }

    void fortyNineCyclesAdvanceTheCounter()
    {
        handler->startSession({.repetitions = 49}, std::nullopt);
        const QStringList steps = playThrough();
        QCOMPARE(steps.size(), 50);
        QCOMPARE(steps[48], u"music@49"_qs);
        QCOMPARE(steps.last(), u"complete@49"_qs);
    }

    void stepSourcesAndVolumes()
    {
        fake->lengths.insert(u"assets/audio/formulas/Binecv_Dzeu_Tatal_femei.mp3"_qs, 57s);
        handler->startSession({.cycleDuration = 45s + 900ms, .formulaId = u"formula1"_qs, .bellEnabled = true,
                               .silentModeEnabled = true, .isMale = false},
                              std::nullopt);
        playThrough();
        QCOMPARE(fake->loads, (QStringList{u"assets/audio/formulas/Binecv_Dzeu_Tatal_femei.mp3"_qs,
                                           u"assets/audio/binecuvantare_45_sec.mp3"_qs, u"assets/audio/gong.mp3"_qs}));
        QCOMPARE(fake->volumes, (QList<double>{1.0, 0.0, 1.0})); // silent mode mutes only the music
        QCOMPARE(states[0].totalDuration, 57s);
        QCOMPARE(states[1].totalDuration, 45s + 900ms);
    }

    void refusedSessions_data()
    {
        QTest::addColumn<SessionConfig>("config");
        QTest::addColumn<QString>("message");
        QTest::newRow("30 s") << SessionConfig{.cycleDuration = 30s} << u"Invalid cycle duration: 30s"_qs;
        QTest::newRow("0 repetitions") << SessionConfig{.repetitions = 0} << u"Invalid repetitions: 0"_qs;
        QTest::newRow("50 repetitions") << SessionConfig{.repetitions = 50} << u"Invalid repetitions: 50"_qs;
        QTest::newRow("unknown formula") << SessionConfig{.formulaId = u"formula9"_qs} << u"Invalid formula ID: formula9"_qs;
        QTest::newRow("recording not given")
            << SessionConfig{.formulaId = u"recording_1"_qs} << u"Custom recording not provided for: recording_1"_qs;
    }

    void refusedSessions()
    {
        QFETCH(SessionConfig, config);
        QFETCH(QString, message);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        handler->startSession(config, std::nullopt);
        settle();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states[0].errorMessage, message);
        QCOMPARE(states[0].phase, Phase::Idle);
        QCOMPARE(states[0].totalCycles, 0);
        QVERIFY(fake->loads.isEmpty());
    }

    void refusedStartLeavesRunningSessionPlaying()
    {
        handler->startSession({.repetitions = 2}, std::nullopt);
        settle();
        QTest::ignoreMessage(QtWarningMsg, "Invalid repetitions: 0");
        handler->startSession({.repetitions = 0}, std::nullopt);
        settle();
        QCOMPARE(states.last().phase, Phase::Music); // the failure republishes the running phase
        QCOMPARE(states.last().totalCycles, 2);
        QVERIFY(states.last().isPlaying); // and says it still plays, since it does
        QVERIFY(desktop->mediaPlaybackState().playing);
        fake->complete();
        settle();
        QCOMPARE(states.last().currentCycle, 2);
    }

    void pauseAndResumeDuringTheGong()
    {
        handler->startSession({.cycleDuration = 60s, .repetitions = 2, .bellEnabled = true}, std::nullopt);
        settle();
        fake->complete();
        settle();
        QCOMPARE(states.last().phase, Phase::Bell);
        QCOMPARE(states.last().position, 60s);
        handler->pausePlayback();
        settle();
        QCOMPARE(states.last().phase, Phase::Bell);
        QVERIFY(!states.last().isPlaying);
        QCOMPARE(states.last().position, 60s);
        QVERIFY(desktop->mediaPlaybackState().commands.resume);
        handler->resumePlayback();
        settle();
        QVERIFY(states.last().isPlaying);
        QCOMPARE(states.last().position, 60s);
        QVERIFY(desktop->mediaPlaybackState().commands.pause);
        fake->complete();
        settle();
        QCOMPARE(states.last().phase, Phase::Music);
        QCOMPARE(states.last().currentCycle, 2);
    }

    void stopWhileLoadingAbandonsTheStaleStep()
    {
        fake->holdLoads = true;
        handler->startSession({.formulaId = u"formula3"_qs}, std::nullopt);
        handler->stopPlayback();
        fake->finishLoads();
        settle();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states[0], PlaybackState::idle());
        QCOMPARE(fake->playCalls, 0);

        // A new start replaces a session whose step is still loading.
        handler->startSession({.formulaId = u"formula3"_qs}, std::nullopt);
        handler->startSession({.repetitions = 3}, std::nullopt);
        fake->finishLoads();
        settle();
        QCOMPARE(states.last().phase, Phase::Music);
        QCOMPARE(states.last().totalCycles, 3);
        QCOMPARE(fake->playCalls, 1);
    }

    void stopPublishesIdleAndClearsTheMediaSession()
    {
        handler->startSession({.formulaId = u"formula1"_qs}, std::nullopt);
        settle();
        QVERIFY(desktop->mediaItem());
        handler->stopPlayback();
        settle();
        QCOMPARE(states.last(), PlaybackState::idle());
        QVERIFY(!desktop->mediaItem());
        QVERIFY(desktop->mediaPlaybackState().commands == PlaybackCommands{.play = true});
        QCOMPARE(fake->state().processingState, AudioPlayer::ProcessingState::Idle);
        fake->complete(); // the old watch must not start anything
        settle();
        QCOMPARE(states.last(), PlaybackState::idle());
    }

    // However a player failure arrives, the session is held where it stood,
    // says so everywhere, and a resume plays the step again from its start.
    void playerFailuresHoldTheSession_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("retried");
        QTest::addColumn<QString>("message");
        const QString music = u"assets/audio/binecuvantare_1_min.mp3"_qs;
        const QString gong = u"assets/audio/gong.mp3"_qs;
        QTest::newRow("output lost mid-step") << u"lost"_qs << Phase::Music << music << u"Failed to play music: server gone"_qs;
        QTest::newRow("output will not start") << u"start"_qs << Phase::Bell << gong << u"Failed to play bell: server gone"_qs;
        QTest::newRow("next step fails to load") << u"load"_qs << Phase::Music << gong << u"Failed to play bell: server gone"_qs;
        QTest::newRow("source cut short") << u"decode"_qs << Phase::Music << music << u"Failed to play music: server gone"_qs;
    }

    void playerFailuresHoldTheSession()
    {
        QFETCH(QString, fault);
        QFETCH(Phase, phase);
        QFETCH(QString, retried);
        QFETCH(QString, message);
        const QString gong = u"assets/audio/gong.mp3"_qs;
        const QString error = u"server gone"_qs;

        handler->startSession({.repetitions = 2, .bellEnabled = true}, std::nullopt);
        settle();
        QVERIFY(states.last().isPlaying);
        fake->emitPosition(20s);
        if (fault == u"lost"_qs) {
            fake->loseOutput(error);
        } else if (fault == u"start"_qs) {
            fake->playError = error;
            fake->complete();
        } else if (fault == u"load"_qs) {
            fake->failingSources.insert(gong, error);
            fake->complete();
        } else {
            fake->failDecoding(error);
        }
        settle();

        const auto expectHeld = [&](const char *when) {
            const PlaybackState &s = states.last();
            QVERIFY2(s.errorMessage == message, when);
            QVERIFY2(s.phase == phase, when);
            QVERIFY2(!s.isPlaying, when);
            QVERIFY2(s.currentCycle == 1 && s.totalCycles == 2, when);
            QVERIFY2(!fake->playing(), when);
            // The desktop sees a paused session it can resume or stop.
            QVERIFY2(!desktop->mediaPlaybackState().playing, when);
            QVERIFY2(desktop->mediaPlaybackState().commands == (PlaybackCommands{.resume = true, .stop = true}), when);
            QVERIFY2(desktop->mediaPlaybackState().processingState == MediaProcessingState::Ready, when);
        };
        expectHeld("after the failure");

        // What the player does with the broken source afterwards moves nothing on.
        const qsizetype loads = fake->loads.size();
        fake->complete();
        settle();
        QCOMPARE(fake->loads.size(), loads);
        expectHeld("after the cut-short source ended");

        // The fault is still there: the retry fails the same way and the session stays held.
        if (fault != u"load"_qs)
            fake->playError = error;
        handler->resumePlayback();
        settle();
        QCOMPARE(fake->loads.size(), loads + 1);
        QCOMPARE(fake->loads.last(), retried);
        expectHeld("after a retry that failed");

        // The fault has passed: the step plays again from its start.
        fake->playError.clear();
        fake->failingSources.clear();
        handler->resumePlayback();
        settle();
        QCOMPARE(fake->loads.size(), loads + 2);
        QCOMPARE(fake->loads.last(), retried);
        const PlaybackState resumed = states.last();
        QCOMPARE(resumed.errorMessage, std::nullopt);
        QCOMPARE(resumed.phase, retried == gong ? Phase::Bell : Phase::Music);
        QVERIFY(resumed.isPlaying);
        QCOMPARE(resumed.position, retried == gong ? 60s : 0s);
        QVERIFY(fake->playing());
        QVERIFY(desktop->mediaPlaybackState().playing);

        // And the session goes on from there.
        fake->complete();
        settle();
        QCOMPARE(states.last().phase, retried == gong ? Phase::Music : Phase::Bell);
        QVERIFY(states.last().isPlaying);
    }

    // isPlaying is what the player does, not what was asked of it.
    void publishedPlayingFollowsThePlayer()
    {
        handler->startSession({.repetitions = 2}, std::nullopt);
        settle();
        QVERIFY(states.last().isPlaying);

        // The player stops on its own: the screens and the desktop hear of it.
        fake->pause();
        settle();
        QVERIFY(!states.last().isPlaying);
        QCOMPARE(states.last().errorMessage, std::nullopt);
        QVERIFY(!desktop->mediaPlaybackState().playing);
        fake->play();
        settle();
        QVERIFY(states.last().isPlaying);

        // A resume the player does not follow (its source is gone) is not published as playing.
        fake->stop();
        settle();
        QVERIFY(!states.last().isPlaying);
        const qsizetype before = states.size();
        handler->resumePlayback();
        settle();
        QCOMPARE(states.size(), before + 1);
        QVERIFY(!states.last().isPlaying);
        QCOMPARE(states.last().phase, Phase::Music);

        // A step boundary is not a pause: no state says "not playing" between two steps.
        handler->startSession({.repetitions = 2}, std::nullopt);
        settle();
        const qsizetype atBoundary = states.size();
        fake->complete();
        settle();
        QCOMPARE(states.size(), atBoundary + 1);
        QVERIFY(states.last().isPlaying);
        QCOMPARE(states.last().currentCycle, 2);
    }

    // A pause pressed while the next step loads holds: it loads and stays paused.
    void pauseWhileAStepLoads_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at a step boundary") << false;
        QTest::newRow("while the first step loads") << true;
    }

    void pauseWhileAStepLoads()
    {
        QFETCH(bool, atStart);
        if (atStart) {
            fake->holdLoads = true;
            handler->startSession({.formulaId = u"formula1"_qs, .bellEnabled = true}, std::nullopt);
        } else {
            handler->startSession({.formulaId = u"formula1"_qs, .bellEnabled = true}, std::nullopt);
            settle();
            fake->holdLoads = true;
            fake->complete(); // the formula ends; the music loads
        }
        handler->pausePlayback();
        settle();
        QVERIFY(!states.last().isPlaying);
        fake->finishLoads();
        settle();
        const Phase loaded = atStart ? Phase::Formula : Phase::Music;
        QCOMPARE(states.last().phase, loaded);
        QVERIFY(!states.last().isPlaying);
        QVERIFY(!fake->playing());
        QCOMPARE(fake->state().processingState, AudioPlayer::ProcessingState::Ready);
        QVERIFY(desktop->mediaPlaybackState().commands.resume);

        handler->resumePlayback();
        settle();
        QCOMPARE(states.last().phase, loaded);
        QVERIFY(states.last().isPlaying);
        QVERIFY(fake->playing());

        // Paused and resumed again before the next step has loaded: it plays once loaded.
        fake->complete();
        handler->pausePlayback();
        handler->resumePlayback();
        fake->finishLoads();
        settle();
        QCOMPARE(states.last().phase, atStart ? Phase::Music : Phase::Bell);
        QVERIFY(states.last().isPlaying);
        QVERIFY(fake->playing());
    }

    // A call (the server's interruption) pauses the session as the user's
    // pause would; its end resumes it, unless the user took over meanwhile.
    // Nothing plays during the call: the server would keep it muted, and the
    // session would run on unheard (and be counted as heard).
    void callsPauseAndResume_data()
    {
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<bool>("resumedByCallEnd");
        QTest::addColumn<bool>("playsAfter");
        QTest::newRow("left alone") << QStringList{} << true << true;
        QTest::newRow("user pauses") << QStringList{u"pause"_qs} << false << false;
        QTest::newRow("user resumes") << QStringList{u"resume"_qs} << true << true;
        QTest::newRow("user resumes twice") << QStringList{u"resume"_qs, u"resume"_qs} << true << true;
        QTest::newRow("user resumes, then pauses") << QStringList{u"resume"_qs, u"pause"_qs} << false << false;
        QTest::newRow("user stops") << QStringList{u"stop"_qs} << false << false;
        // The new session's output opens during the call, and is held as well.
        QTest::newRow("user stops, starts anew") << QStringList{u"stop"_qs, u"start"_qs, u"interrupt"_qs} << true << true;
        QTest::newRow("interrupted twice") << QStringList{u"interrupt"_qs} << true << true;
    }

    void callsPauseAndResume()
    {
        QFETCH(QStringList, during);
        QFETCH(bool, resumedByCallEnd);
        QFETCH(bool, playsAfter);
        const SessionConfig config{.cycleDuration = 60s, .repetitions = 2};
        handler->startSession(config, std::nullopt);
        settle();
        fake->emitPosition(20s);
        clock->advance(1000ms);
        settle();
        QVERIFY(states.last().isPlaying);

        fake->interrupt(true);
        settle();
        const qsizetype callStart = states.size();
        QVERIFY(!fake->playing());
        QVERIFY(!states.last().isPlaying);
        QCOMPARE(states.last().phase, Phase::Music);
        QCOMPARE(states.last().position, 20s);
        QCOMPARE(states.last().errorMessage, std::nullopt);
        QVERIFY(!desktop->mediaPlaybackState().playing);
        QVERIFY(desktop->mediaPlaybackState().commands.resume);

        bool started = false;
        for (const QString &action : during) {
            if (action == u"pause")
                handler->pausePlayback();
            else if (action == u"resume")
                handler->resumePlayback();
            else if (action == u"stop")
                handler->stopPlayback();
            else if (action == u"start") {
                handler->startSession(config, std::nullopt);
                started = true;
            }
            else if (action == u"interrupt")
                fake->interrupt(true);
            settle();
        }
        // Whatever the user did, nothing sounded during the call, and the
        // screen and the desktop said so (a new session sounds until the
        // server holds its output, as one started during a call does).
        QVERIFY(!fake->playing());
        for (qsizetype i = callStart; i < states.size() && !started; ++i)
            QVERIFY2(!states.at(i).isPlaying, qPrintable(QString::number(i)));
        QVERIFY(!desktop->mediaPlaybackState().playing);

        const qsizetype before = states.size();
        const int playsBefore = fake->playCalls;
        fake->interrupt(false);
        settle();
        QCOMPARE(fake->playing(), playsAfter);
        QCOMPARE(states.last().isPlaying, playsAfter);
        QCOMPARE(desktop->mediaPlaybackState().playing, playsAfter);
        if (resumedByCallEnd) {
            // Resumed where it was, with one new state.
            QCOMPARE(states.size(), before + 1);
            QCOMPARE(states.last().phase, Phase::Music);
            QCOMPARE(states.last().position, started ? 0s : 20s);
            QCOMPARE(fake->playCalls, playsBefore + 1);
        } else {
            // The user's choice stands: nothing new is played or published.
            QCOMPARE(states.size(), before);
            QCOMPARE(fake->playCalls, playsBefore);
        }
        if (during.contains(u"stop"_qs) && !started)
            QCOMPARE(states.last(), PlaybackState::idle());

        // A later end of a call changes nothing either.
        fake->interrupt(false);
        settle();
        QCOMPARE(fake->playing(), playsAfter);
    }

    // A call begins as a step loads, before the session has paused, or while
    // it is held by a failure: only what sounds is paused, and resumed.
    void callsAroundOtherPauses()
    {
        // Paused by the user before the call: it stays paused after it.
        handler->startSession({.repetitions = 2}, std::nullopt);
        settle();
        handler->pausePlayback();
        fake->interrupt(true);
        fake->interrupt(false);
        settle();
        QVERIFY(!fake->playing());
        QVERIFY(!states.last().isPlaying);

        // Between two steps: the next one loads held, and plays when the call ends.
        handler->resumePlayback();
        settle();
        fake->holdLoads = true;
        fake->complete();
        fake->interrupt(true);
        fake->finishLoads();
        settle();
        QCOMPARE(states.last().currentCycle, 2);
        QVERIFY(!states.last().isPlaying);
        QVERIFY(!fake->playing());
        fake->interrupt(false);
        settle();
        QVERIFY(fake->playing());
        QVERIFY(states.last().isPlaying);

        // Held by a failure: the end of the call does not retry the step.
        fake->loseOutput(u"gone"_qs);
        settle();
        QVERIFY(states.last().errorMessage);
        const int plays = fake->playCalls;
        fake->interrupt(true);
        fake->interrupt(false);
        settle();
        QCOMPARE(fake->playCalls, plays);
        QCOMPARE(fake->loads.size(), 2);
        QVERIFY(!states.last().isPlaying);

        // Retried during a call: the step loads again and waits for the call's end.
        fake->interrupt(true);
        handler->resumePlayback();
        fake->finishLoads();
        settle();
        QCOMPARE(fake->loads.size(), 3);
        QCOMPARE(fake->playCalls, plays);
        QVERIFY(!states.last().isPlaying);
        QCOMPARE(states.last().errorMessage, std::nullopt);
        fake->interrupt(false);
        settle();
        QVERIFY(fake->playing());
        QVERIFY(states.last().isPlaying);
    }

    // The mixer is told what plays, each step before it sounds.
    void mediaNameFollowsTheSteps()
    {
        handler->startSession({.formulaId = u"formula1"_qs, .bellEnabled = true, .thanksgivingFormulaEnabled = true},
                              std::nullopt);
        playThrough();
        const QString formula = configuredFormulaName({.formulaId = u"formula1"_qs})->simplified();
        QCOMPARE(fake->mediaNames, (QStringList{formula, u"Muzică de binecuvântare"_qs, u"Gong"_qs,
                                                u"Formula de mulțumire"_qs}));
    }

    void recordings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"recording_1.m4a"_qs);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const CustomRecording rec{.id = u"recording_1"_qs, .name = u"A mea"_qs, .filePath = path,
                                  .duration = 12s, .volumeGain = 2.5};
        fake->lengths.insert(path, std::nullopt); // the player cannot tell its length
        handler->startSession({.repetitions = 2, .formulaId = rec.id}, rec);
        settle();
        QCOMPARE(states.last().phase, Phase::Formula);
        QCOMPARE(states.last().totalDuration, 12s);
        QCOMPARE(fake->volumes.last(), 2.5);
        QCOMPARE(desktop->mediaItem()->album, u"Înregistrare: A mea"_qs);

        handler->stopPlayback();
        QFile::remove(path);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Recording file not found: "_qs + path));
        handler->startSession({.formulaId = rec.id}, rec);
        settle();
        QCOMPARE(states.last().errorMessage, u"Recording file not found: "_qs + path);
        QCOMPARE(states.last().phase, Phase::Idle);
    }

    void mediaStatusText()
    {
        handler->startSession({.repetitions = 3, .formulaId = u"formula5"_qs, .isMale = false}, std::nullopt);
        settle();
        QCOMPARE(desktop->mediaItem()->album, u"Formulă: Comuniune cu\nMaha Shakti"_qs);
        fake->complete();
        settle();
        fake->complete();
        settle();
        fake->complete();
        settle();
        QCOMPARE(states.last().phase, Phase::Music);
        QCOMPARE(desktop->mediaItem()->album, u"Ciclu 2 din 3"_qs);
        // The screens read the same words from the state.
        QCOMPARE(states.last().nowPlaying.announcement, u"Repetarea 2 din 3: muzică de binecuvântare"_qs);

        handler->startSession({.repetitions = 1}, std::nullopt);
        settle();
        QCOMPARE(desktop->mediaItem()->album, u"Sesiune de binecuvântare"_qs);
    }

    // Each step is its own desktop entry: its own id, title and length, and a
    // position that follows its audio (the gong's too, which the home screen
    // holds at the full cycle). A step played again after a failure keeps its id.
    void desktopEntryPerStep()
    {
        const Formula &formula = *findFormula(u"formula4"_qs);
        fake->lengths.insert(formula.audioPath(true), 21s);
        fake->lengths.insert(gongAsset, 7s);
        fake->lengths.insert(thanksgivingAsset, 9s);
        handler->startSession({.cycleDuration = 45s, .repetitions = 1, .formulaId = formula.id,
                               .bellEnabled = true, .thanksgivingFormulaEnabled = true},
                              std::nullopt);
        struct Seen {
            QString id, title;
            Duration length;
        };
        QList<Seen> steps;
        for (int i = 0; i < 4; ++i) {
            settle();
            steps.append({desktop->mediaItem()->id, desktop->mediaItem()->title, desktop->mediaItem()->duration});
            if (i == 2) { // the gong
                fake->emitPosition(3s);
                handler->pausePlayback();
                settle();
                QCOMPARE(states.last().position, 45s);
                QCOMPARE(desktop->mediaPlaybackState().position, 3s);
                handler->resumePlayback();
            }
            if (i == 3) { // the thanksgiving formula, played again after a failure
                fake->emitPosition(5s);
                fake->loseOutput(u"gone"_qs);
                settle();
                QCOMPARE(desktop->mediaPlaybackState().position, 5s);
                handler->resumePlayback();
                settle();
                QCOMPARE(desktop->mediaItem()->id, steps.last().id);
                QCOMPARE(desktop->mediaPlaybackState().position, 0s);
                QVERIFY(desktop->mediaPlaybackState().playing);
            }
            fake->complete();
        }
        QCOMPARE(steps[0].title, u"Autobinecuvântare"_qs);
        QCOMPARE(steps[0].length, 21s);
        QCOMPARE(steps[1].title, u"Muzică de binecuvântare"_qs);
        QCOMPARE(steps[1].length, 1s); // what the player reported for the music file
        QCOMPARE(steps[2].title, u"Gong"_qs);
        QCOMPARE(steps[2].length, 7s);
        QCOMPARE(steps[3].title, u"Formula de mulțumire"_qs);
        QCOMPARE(steps[3].length, 9s);
        QSet<QString> ids;
        for (const Seen &s : steps)
            ids.insert(s.id);
        QCOMPARE(ids.size(), steps.size());

        settle();
        QCOMPARE(states.last().phase, Phase::Complete);
        QVERIFY(!desktop->mediaItem());

        // Another session of the same set-up is a new entry too.
        handler->startSession({.cycleDuration = 45s, .repetitions = 1, .formulaId = formula.id}, std::nullopt);
        settle();
        QVERIFY(!ids.contains(desktop->mediaItem()->id));
    }

    void positionUpdatesAreThrottled()
    {
        handler->startSession({.repetitions = 2, .bellEnabled = true}, std::nullopt);
        settle();
        clock->advance(110ms);
        const qsizetype before = states.size();
        fake->emitPosition(1s);
        fake->emitPosition(2s); // within 100 ms of the last: dropped
        settle();
        QCOMPARE(states.size(), before + 1);
        QCOMPARE(states.last().position, 1s);
        QCOMPARE(states.last().totalDuration, 60s);
        clock->advance(99ms);
        fake->emitPosition(3s); // still too soon
        clock->advance(1ms);
        fake->emitPosition(4s);
        settle();
        QCOMPARE(states.size(), before + 2);
        QCOMPARE(states.last().position, 4s);

        fake->complete(); // the gong: positions are not published
        settle();
        clock->advance(110ms);
        const qsizetype inBell = states.size();
        fake->emitPosition(3s);
        settle();
        QCOMPARE(states.size(), inBell);
    }
};

QTEST_GUILESS_MAIN(TestBlessingAudioHandler)
#include "tst_blessing_audio_handler.moc"
