/*
 * Drives planSession through table-driven cases and checks what it returns: the ordered steps, the
 * refusal text for bad configurations, and each step's published length, position rule, log line
 * and failure texts. describe turns each step into one string of phase, cycle, file name, volume
 * and channel, so a whole plan compares as a QStringList. planned unwraps the variant result and
 * stops the test process on a refusal, so only refusals reads the QString side. The shared
 * recording is passed only to rows that ask for it. Its name, path, 12 s duration and 2.5 gain
 * then show up in the expected texts and lengths.
 */
#include "core/session_plan.h"

#include <QFileInfo>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using Phase = PlaybackPhase;
using Kind = SessionStep::Kind;

namespace {
QString describe(const SessionStep &step)
{
    // Indexed by int(step.phase), so these names must stand in the same order as the enum's
    // values.
    static const char *phases[] = {"idle", "formula", "music", "bell", "thanksgiving", "complete"};
    // Indexed by int(step.channel), so the order must follow the channel enum's values.
    static const char *channels[] = {"voice", "music", "gong"};
    // Only the file name of the source is kept, so the expectations do not depend on where the
    // audio is installed. For example, the recording step reads "formula@1 recording_1.m4a 2.5
    // voice", and muted music prints volume 0.
    return QStringLiteral("%1@%2 %3 %4 %5")
        .arg(QLatin1String(phases[int(step.phase)]))
        .arg(step.cycle)
        .arg(QFileInfo(step.source).fileName())
        .arg(step.volume)
        .arg(QLatin1String(channels[int(step.channel)]));
}

// Keeps the plan's step order, so a comparison checks both the content and the sequence.
QStringList describe(const SessionPlan &plan)
{
    QStringList steps;
    for (const SessionStep &step : plan.steps)
        steps << describe(step);
    return steps;
}

// A refusal ends the whole test process through qFatal rather than failing one row. Use this only
// for configurations that are expected to plan.
SessionPlan planned(const SessionConfig &config, const std::optional<CustomRecording> &recording = std::nullopt)
{
    const auto result = planSession(config, recording);
    if (const QString *refusal = std::get_if<QString>(&result))
        qFatal("refused: %s", qPrintable(*refusal));
    return std::get<SessionPlan>(result);
}

// Rows that choose it set formulaId to its id. Its file name, 12 s duration and 2.5 volumeGain are
// what the expected steps, lengths and texts are built from.
const CustomRecording recording{.id = u"recording_1"_qs, .name = u"A mea"_qs, .filePath = u"/home/u/recording_1.m4a"_qs,
                                .duration = 12s, .volumeGain = 2.5};
} // namespace

// A configuration as the steps it plays, in order.
class TestSessionPlan : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a config, whether the recording is passed, and the described steps. Omitted
    // fields keep SessionConfig's defaults, which the rows show as a 60 s cycle, one repetition,
    // no formula and no bell.
    void steps_data()
    {
        QTest::addColumn<SessionConfig>("config");
        QTest::addColumn<bool>("withRecording");
        QTest::addColumn<QStringList>("expected");

        // Music only: each cycle is a music step followed by a gong step, both carrying that
        // cycle's number. The 90 s cycle picks a different music file than the 60 s default.
        QTest::newRow("music only, 3 cycles, gong")
            << SessionConfig{.cycleDuration = 90s, .repetitions = 3, .bellEnabled = true} << false
            << QStringList{u"music@1 binecuvantare_1_30_min.mp3 1 music"_qs, u"bell@1 gong.mp3 1 gong"_qs,
                           u"music@2 binecuvantare_1_30_min.mp3 1 music"_qs, u"bell@2 gong.mp3 1 gong"_qs,
                           u"music@3 binecuvantare_1_30_min.mp3 1 music"_qs, u"bell@3 gong.mp3 1 gong"_qs};
        // The formula opens the cycle on the voice channel. Thanksgiving comes once, after the
        // gong, at the very end.
        QTest::newRow("formula, gong and thanksgiving, 1 cycle")
            << SessionConfig{.cycleDuration = 60s, .formulaId = u"formula1"_qs, .bellEnabled = true,
                             .thanksgivingFormulaEnabled = true}
            << false
            << QStringList{u"formula@1 Binecv_Dzeu_Tatal_barbati.mp3 1 voice"_qs,
                           u"music@1 binecuvantare_1_min.mp3 1 music"_qs, u"bell@1 gong.mp3 1 gong"_qs,
                           u"thanksgiving@1 multumire.mp3 1 voice"_qs};
        // isMale = false selects a different file for the same formula ID. The formula is spoken
        // again at the start of every cycle, and without the bell nothing follows the music.
        QTest::newRow("female formula, no gong, 2 cycles")
            << SessionConfig{.cycleDuration = 120s, .repetitions = 2, .formulaId = u"formula1"_qs, .isMale = false}
            << false
            << QStringList{u"formula@1 Binecv_Dzeu_Tatal_femei.mp3 1 voice"_qs,
                           u"music@1 binecuvantare_2_min.mp3 1 music"_qs,
                           u"formula@2 Binecv_Dzeu_Tatal_femei.mp3 1 voice"_qs,
                           u"music@2 binecuvantare_2_min.mp3 1 music"_qs};
        // With no formula and no bell, the music is followed directly by thanksgiving on the voice
        // channel.
        QTest::newRow("thanksgiving without gong")
            << SessionConfig{.cycleDuration = 180s, .thanksgivingFormulaEnabled = true} << false
            << QStringList{u"music@1 binecuvantare_3_min.mp3 1 music"_qs, u"thanksgiving@1 multumire.mp3 1 voice"_qs};
        // Whole seconds choose the music: 45.9 s is the 45 s cycle.
        QTest::newRow("silent mode mutes only the music")
            << SessionConfig{.cycleDuration = 45s + 900ms, .formulaId = u"formula2"_qs, .bellEnabled = true,
                             .silentModeEnabled = true}
            << false
            << QStringList{u"formula@1 Binecv_fiinta_defuncta.mp3 1 voice"_qs,
                           u"music@1 binecuvantare_45_sec.mp3 0 music"_qs, u"bell@1 gong.mp3 1 gong"_qs};
        // Using the recording's id as formulaId puts its file on the voice channel in every cycle.
        // Its volume is its 2.5 volumeGain instead of 1.
        QTest::newRow("recording in every cycle, at its gain")
            << SessionConfig{.repetitions = 2, .formulaId = recording.id} << true
            << QStringList{u"formula@1 recording_1.m4a 2.5 voice"_qs, u"music@1 binecuvantare_1_min.mp3 1 music"_qs,
                           u"formula@2 recording_1.m4a 2.5 voice"_qs, u"music@2 binecuvantare_1_min.mp3 1 music"_qs};
        // When a recording is passed, even the built-in ID formula3 plays the recording file.
        QTest::newRow("a recording replaces a built-in formula too")
            << SessionConfig{.formulaId = u"formula3"_qs} << true
            << QStringList{u"formula@1 recording_1.m4a 2.5 voice"_qs, u"music@1 binecuvantare_1_min.mp3 1 music"_qs};
        // Without a formulaId no formula step is planned, so a passed recording goes unused.
        QTest::newRow("music only ignores a recording")
            << SessionConfig{} << true << QStringList{u"music@1 binecuvantare_1_min.mp3 1 music"_qs};
    }

    // Besides the steps, the plan carries repetitions as cycles and cycleDuration unchanged. The
    // 45.9 s row keeps its 900 ms here even though its music was picked by whole seconds.
    void steps()
    {
        QFETCH(SessionConfig, config);
        QFETCH(bool, withRecording);
        QFETCH(QStringList, expected);
        const SessionPlan plan = planned(config, withRecording ? std::optional(recording) : std::nullopt);
        QCOMPARE(describe(plan), expected);
        QCOMPARE(plan.cycles, config.repetitions);
        QCOMPARE(plan.cycleDuration, config.cycleDuration);
    }

    // 49 cycles with the bell give 98 steps, with music at even indices and gongs at odd ones.
    // Index 96 is cycle 49's music and 95 is cycle 48's gong. Only the final gong, at index 97, is
    // GongAfterLastCycle.
    void fortyNineCycles()
    {
        const SessionPlan plan = planned({.repetitions = 49, .bellEnabled = true});
        QCOMPARE(plan.steps.size(), 98);
        QCOMPARE(describe(plan.steps[96]), u"music@49 binecuvantare_1_min.mp3 1 music"_qs);
        QCOMPARE(plan.steps[95].kind, Kind::Gong);
        QCOMPARE(plan.steps.last().kind, Kind::GongAfterLastCycle);
        QCOMPARE(plan.steps.last().cycle, 49);
    }

    // Each row gives the exact refusal text, or an empty string for a config that plans. The
    // boundaries show that repetitions from 1 to 49 are accepted and cycles under 45 whole seconds
    // are refused.
    void refusals_data()
    {
        QTest::addColumn<SessionConfig>("config");
        QTest::addColumn<bool>("withRecording");
        QTest::addColumn<QString>("refusal"); // empty: played
        QTest::newRow("30 s") << SessionConfig{.cycleDuration = 30s} << false << u"Invalid cycle duration: 30s"_qs;
        // 44.9 s counts as 44 whole seconds, both in the check and in the message. That falls just
        // short of the 45 s that the 45.9 s steps row plans with.
        QTest::newRow("44.9 s") << SessionConfig{.cycleDuration = 44s + 900ms} << false
                                << u"Invalid cycle duration: 44s"_qs;
        QTest::newRow("0 repetitions") << SessionConfig{.repetitions = 0} << false << u"Invalid repetitions: 0"_qs;
        QTest::newRow("1 repetition") << SessionConfig{.repetitions = 1} << false << QString();
        QTest::newRow("49 repetitions") << SessionConfig{.repetitions = 49} << false << QString();
        QTest::newRow("50 repetitions") << SessionConfig{.repetitions = 50} << false << u"Invalid repetitions: 50"_qs;
        QTest::newRow("unknown formula") << SessionConfig{.formulaId = u"formula9"_qs} << false
                                         << u"Invalid formula ID: formula9"_qs;
        // A recording ID with no recording passed is refused. The next row plans the same config
        // once the recording is given.
        QTest::newRow("recording not given") << SessionConfig{.formulaId = u"recording_1"_qs} << false
                                             << u"Custom recording not provided for: recording_1"_qs;
        QTest::newRow("recording given") << SessionConfig{.formulaId = u"recording_1"_qs} << true << QString();
        // The cycle length is judged first, the repetitions last.
        QTest::newRow("several faults") << SessionConfig{.cycleDuration = 10s, .repetitions = 0,
                                                         .formulaId = u"formula9"_qs}
                                        << false << u"Invalid cycle duration: 10s"_qs;
    }

    // Calls planSession directly, because planned would abort on the refusals this test expects.
    void refusals()
    {
        QFETCH(SessionConfig, config);
        QFETCH(bool, withRecording);
        QFETCH(QString, refusal);
        const auto result = planSession(config, withRecording ? std::optional(recording) : std::nullopt);
        const QString *got = std::get_if<QString>(&result);
        // A plan maps to an empty QString, which matches the empty refusal column of accepted
        // rows.
        QCOMPARE(got ? *got : QString(), refusal);
    }

    // What each step publishes as its length and position, given what the
    // player reports of its audio (nothing when it cannot tell).
    void lengthsAndPositions()
    {
        // A recording formula, music, gong and thanksgiving in one 90 s cycle give exactly four
        // steps, read by index below.
        const SessionPlan plan = planned({.cycleDuration = 90s, .formulaId = recording.id, .bellEnabled = true,
                                          .thanksgivingFormulaEnabled = true},
                                         recording);
        const SessionStep &spoken = plan.steps[0];
        const SessionStep &music = plan.steps[1];
        const SessionStep &gong = plan.steps[2];
        const SessionStep &thanks = plan.steps[3];
        // A length reported by the player, here 14 s, is published in place of the recording's
        // stored 12 s.
        QCOMPARE(spoken.publishedLength(14s), 14s);
        QCOMPARE(spoken.publishedLength(std::nullopt), 12s); // the recording's stored length
        // Among these four steps, only the recording step answers true to isFile.
        QVERIFY(spoken.isFile());
        QCOMPARE(music.publishedLength(91s), 90s); // the cycle, not the file
        // The gong publishes the 90 s cycle as well, not its own 7 s.
        QCOMPARE(gong.publishedLength(7s), 90s);
        QCOMPARE(thanks.publishedLength(9s), 9s);
        // Thanksgiving has no stored length, so an unknown length publishes as 0 s.
        QCOMPARE(thanks.publishedLength(std::nullopt), 0s);
        // A built-in formula also has no stored length, so it publishes 0 s when the player cannot
        // tell.
        QCOMPARE(planned({.formulaId = u"formula1"_qs}).steps[0].publishedLength(std::nullopt), 0s);

        QCOMPARE(spoken.position, SessionStep::Position::FollowsAudio);
        QCOMPARE(music.position, SessionStep::Position::FollowsAudio);
        // Each kind of step has its own position rule: the spoken and music steps follow the
        // audio, the gong is held at its length, and thanksgiving is never updated.
        QCOMPARE(gong.position, SessionStep::Position::HeldAtLength);
        QCOMPARE(thanks.position, SessionStep::Position::NotUpdated);
        QVERIFY(!music.isFile() && !gong.isFile() && !thanks.isFile());
    }

    // Each step's log line, and what its failures are logged and published as.
    void texts_data()
    {
        QTest::addColumn<SessionConfig>("config");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("failureLog");
        QTest::addColumn<QString>("failurePrefix");
        // Two cycles with everything enabled lay out as formula, music, gong (0 to 2), then
        // formula, music, last gong (3 to 5), then thanksgiving at 6.
        const SessionConfig full{.repetitions = 2, .formulaId = u"formula5"_qs, .bellEnabled = true,
                                 .thanksgivingFormulaEnabled = true, .silentModeEnabled = true, .isMale = false};
        // The formula's log line carries its display name, including its embedded newline.
        QTest::newRow("formula") << full << 0 << u"Playing formula: Comuniune cu\nMaha Shakti"_qs
                                 << u"Failed to play formula"_qs << u"Failed to play formula"_qs;
        // The music log counts the cycle against the total and shows the silent flag set in full.
        QTest::newRow("music") << full << 4 << u"Playing music: cycle 2/2, silent: true"_qs
                               << u"Failed to play music"_qs << u"Failed to play music"_qs;
        QTest::newRow("gong") << full << 2 << u"Playing bell"_qs << u"Failed to play bell"_qs
                              << u"Failed to play bell"_qs;
        QTest::newRow("last gong") << full << 5 << u"Playing bell after last cycle"_qs
                                   << u"Failed to play bell after last cycle"_qs
                                   << u"Failed to play bell after last cycle"_qs;
        QTest::newRow("thanksgiving") << full << 6 << u"Playing thanksgiving formula"_qs
                                      << u"Failed to play thanksgiving formula"_qs
                                      << u"Failed to play thanksgiving formula"_qs;
    }

    void texts()
    {
        QFETCH(SessionConfig, config);
        QFETCH(int, index);
        QFETCH(QString, logLine);
        QFETCH(QString, failureLog);
        QFETCH(QString, failurePrefix);
        // at() is used here, so a wrong index fails the check instead of reading past the end.
        const SessionStep step = planned(config).steps.at(index);
        QCOMPARE(step.logLine, logLine);
        QCOMPARE(step.failureLog, failureLog);
        // For built-in steps the logged and published failure texts are identical. Only the
        // recording case below makes them differ.
        QCOMPARE(step.failurePrefix, failurePrefix);
    }

    // For a recording, the log line names it, and the failure log appends its file path. The
    // published prefix leaves the path out.
    void recordingTexts()
    {
        const SessionStep step = planned({.formulaId = recording.id}, recording).steps[0];
        QCOMPARE(step.logLine, u"Playing custom recording: A mea"_qs);
        QCOMPARE(step.failureLog, u"Failed to play custom recording: /home/u/recording_1.m4a"_qs);
        QCOMPARE(step.failurePrefix, u"Failed to play custom recording"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSessionPlan)
#include "tst_session_plan.moc"
