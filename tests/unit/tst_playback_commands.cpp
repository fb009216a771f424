/*
 * Checks playbackCommands, the one rule that maps a playback state to which of play, pause, resume
 * and stop the user may ask for. A data row for each phase, playing and held, compares every flag.
 * A further case shows that a failed step counts as held.
 */
#include "core/playback_commands.h"

#include <QTest>

using namespace vestrana;
using Phase = PlaybackPhase;

class TestPlaybackCommands : public QObject
{
    Q_OBJECT
private slots:
    // Every phase, playing and held: what the user may ask.
    void oneRuleForEveryPhase_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<PlaybackCommands>("commands");
        // A running step offers pause and stop and a held one resume and stop, while Idle offers
        // only play and Complete offers play and stop.
        const PlaybackCommands running{.pause = true, .stop = true};
        const PlaybackCommands held{.resume = true, .stop = true};
        QTest::newRow("idle") << Phase::Idle << false << PlaybackCommands{.play = true};
        QTest::newRow("formula") << Phase::Formula << true << running;
        QTest::newRow("formula held") << Phase::Formula << false << held;
        QTest::newRow("music") << Phase::Music << true << running;
        QTest::newRow("music held") << Phase::Music << false << held;
        QTest::newRow("gong") << Phase::Bell << true << running;
        QTest::newRow("gong held") << Phase::Bell << false << held;
        QTest::newRow("thanksgiving") << Phase::ThanksgivingFormula << true << running;
        QTest::newRow("thanksgiving held") << Phase::ThanksgivingFormula << false << held;
        QTest::newRow("complete") << Phase::Complete << false << PlaybackCommands{.play = true, .stop = true};
    }
    void oneRuleForEveryPhase()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, playing);
        QFETCH(PlaybackCommands, commands);
        // Only phase and isPlaying are set, so the rule must not depend on cycle counts here.
        const PlaybackCommands got = playbackCommands({.phase = phase, .isPlaying = playing});
        QCOMPARE(got.play, commands.play);
        QCOMPARE(got.pause, commands.pause);
        QCOMPARE(got.resume, commands.resume);
        QCOMPARE(got.stop, commands.stop);
    }

    // A step that failed is held: it can be tried again or stopped, not paused.
    void aFailedStepIsHeld()
    {
        // An error with isPlaying false gives the held set: resume retries the step and stop ends
        // it, while pause and play are not offered.
        const PlaybackCommands got = playbackCommands(
            {.phase = Phase::Music, .currentCycle = 1, .totalCycles = 2, .isPlaying = false, .errorMessage = QStringLiteral("gone")});
        QVERIFY(got.resume && got.stop && !got.pause && !got.play);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackCommands)
#include "tst_playback_commands.moc"
