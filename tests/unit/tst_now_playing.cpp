/*
 * Checks the pure functions that turn a playback state, a session configuration and an optional
 * custom recording into the words shown on screen, spoken by a screen reader and published to the
 * desktop. Data rows give, for each step, the expected title, album, formula name, announcement,
 * heading, words-panel name and recording line. entryPerStep passes each row through nowPlaying
 * and then nowPlayingItem, and pausedSaysSo repeats the check with playback held. desktopControls
 * checks the commands and processing state from nowPlayingPlayback, and idsTellStepsApart checks
 * that item ids separate steps and sessions.
 */
#include "core/now_playing.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using Phase = PlaybackPhase;

// Registers the enum so QTest can carry it in the processing column of desktopControls_data.
Q_DECLARE_METATYPE(vestrana::MediaProcessingState)

// What sounds now, in the words the screens and the desktop's entry show it
// by, for each step of a session.
class TestNowPlaying : public QObject
{
    Q_OBJECT

private slots:
    void entryPerStep_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("formulaId"); // empty: music only
        QTest::addColumn<bool>("isMale");
        QTest::addColumn<QString>("recordingName"); // empty: no recording
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("formulaName"); // what the playback view names
        QTest::addColumn<QString>("announcement"); // what a screen reader hears
        QTest::addColumn<QString>("heading"); // the line above what is spoken
        QTest::addColumn<QString>("wordsName"); // the spoken name of the words' panel
        QTest::addColumn<QString>("recordingLine"); // shown in place of the words

        // Shared expectations: one heading for every formula step, and one line shown in place of
        // the words when the step plays a custom recording.
        const QString formulaLine = u"Se redă formula..."_qs;
        const QString recordingLine = u"Se redă înregistrarea personală..."_qs;
        // With isMale true, formula5 takes the male name. The album, formula name and words name
        // keep a line break, while the title and announcement put the name on one line.
        QTest::newRow("formula, male, on one line")
            << Phase::Formula << u"formula5"_qs << true << QString() << 1 << 3
            << u"Comuniune cu Brahman"_qs << u"Formulă: Comuniune cu\nBrahman"_qs
            << u"Comuniune cu\nBrahman"_qs << u"Repetarea 1 din 3: se redă formula Comuniune cu Brahman"_qs
            << formulaLine << u"Textul formulei: Comuniune cu\nBrahman"_qs << QString();
        // The same formula with isMale false takes the other name, and cycle 2 of 3 shows up as
        // the announcement's prefix.
        QTest::newRow("formula, female")
            << Phase::Formula << u"formula5"_qs << false << QString() << 2 << 3
            << u"Comuniune cu Maha Shakti"_qs << u"Formulă: Comuniune cu\nMaha Shakti"_qs
            << u"Comuniune cu\nMaha Shakti"_qs << u"Repetarea 2 din 3: se redă formula Comuniune cu Maha Shakti"_qs
            << formulaLine << u"Textul formulei: Comuniune cu\nMaha Shakti"_qs << QString();
        // An id that matches no formula gives a fallback title and album and no formula name or
        // words name. With one cycle the announcement has no repetition prefix.
        QTest::newRow("formula no longer in the catalogue")
            << Phase::Formula << u"formula99"_qs << true << QString() << 1 << 1
            << u"Dumnezeu Tatăl"_qs << u"Formulă: Dumnezeu Tatăl"_qs << QString() << u"Se redă formula"_qs
            << formulaLine << QString() << QString();
        // With no formulaId the formula step still gets the fallback title, but the album shows
        // the cycle count because there is no formula to name.
        QTest::newRow("formula step without a formula")
            << Phase::Formula << QString() << true << QString() << 2 << 3
            << u"Dumnezeu Tatăl"_qs << u"Ciclu 2 din 3"_qs << QString() << u"Repetarea 2 din 3: se redă formula"_qs
            << formulaLine << QString() << QString();
        // The recording's id equals config.formulaId, so its name becomes the title, the album
        // suffix and the formula name, and the recording line replaces the words.
        QTest::newRow("recording")
            << Phase::Formula << u"recording_1"_qs << true << u"A mea"_qs << 1 << 2
            << u"A mea"_qs << u"Înregistrare: A mea"_qs << u"A mea"_qs
            << u"Repetarea 1 din 2: se redă înregistrarea A mea"_qs
            << formulaLine << u"Se redă înregistrarea: A mea"_qs << recordingLine;
        // The id names a recording but none is passed. Title and album fall back to the formula
        // defaults, while the words name uses a generic label and the recording line still shows.
        QTest::newRow("recording the library no longer holds")
            << Phase::Formula << u"recording_1"_qs << true << QString() << 1 << 1
            << u"Dumnezeu Tatăl"_qs << u"Formulă: Dumnezeu Tatăl"_qs << QString() << u"Se redă formula"_qs
            << formulaLine << u"Se redă înregistrarea: Înregistrare"_qs << recordingLine;
        // A music step names no formula even with formula1 set, and the album shows the cycle
        // count because there are 3 cycles.
        QTest::newRow("music, several cycles")
            << Phase::Music << u"formula1"_qs << true << QString() << 2 << 3
            << u"Muzică de binecuvântare"_qs << u"Ciclu 2 din 3"_qs << QString()
            << u"Repetarea 2 din 3: muzică de binecuvântare"_qs << QString() << QString() << QString();
        // With one cycle and no formula, the album becomes a generic session name and the
        // announcement drops its repetition prefix.
        QTest::newRow("music only, one cycle")
            << Phase::Music << QString() << true << QString() << 1 << 1
            << u"Muzică de binecuvântare"_qs << u"Sesiune de binecuvântare"_qs << QString()
            << u"Muzică de binecuvântare"_qs << QString() << QString() << QString();
        // The gong title stays fixed whatever recording the session uses. The heading, words name
        // and recording line are empty outside formula steps.
        QTest::newRow("gong after a recording")
            << Phase::Bell << u"recording_1"_qs << false << u"A mea"_qs << 3 << 3
            << u"Gong"_qs << u"Ciclu 3 din 3"_qs << QString() << u"Repetarea 3 din 3: gong"_qs
            << QString() << QString() << QString();
        // Thanksgiving has its own title, announcement and heading. With one cycle the album is
        // the generic session name.
        QTest::newRow("thanksgiving")
            << Phase::ThanksgivingFormula << u"formula2"_qs << false << QString() << 1 << 1
            << u"Formula de mulțumire"_qs << u"Sesiune de binecuvântare"_qs << QString()
            << u"Se redă formula de mulțumire"_qs << u"Se redă formula de mulțumire..."_qs << QString() << QString();
        // Complete and Idle both use the app's name as title while the album keeps the cycle. Only
        // Complete announces anything.
        QTest::newRow("complete")
            << Phase::Complete << u"formula1"_qs << true << QString() << 3 << 3
            << u"Vestrana"_qs << u"Ciclu 3 din 3"_qs << QString() << u"Sesiune completă"_qs
            << QString() << QString() << QString();
        QTest::newRow("nothing sounds yet")
            << Phase::Idle << u"formula1"_qs << true << QString() << 1 << 3
            << u"Vestrana"_qs << u"Ciclu 1 din 3"_qs << QString() << QString() << QString() << QString() << QString();
    }

    // Each row's config and recording are built, the screen fields are checked from nowPlaying,
    // and then the desktop fields are checked from nowPlayingItem on that same state.
    void entryPerStep()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, formulaId);
        QFETCH(bool, isMale);
        QFETCH(QString, recordingName);
        QFETCH(int, cycle);
        QFETCH(int, cycles);
        QFETCH(QString, title);
        QFETCH(QString, album);
        QFETCH(QString, formulaName);
        QFETCH(QString, announcement);
        QFETCH(QString, heading);
        QFETCH(QString, wordsName);
        QFETCH(QString, recordingLine);

        SessionConfig config{.repetitions = cycles, .isMale = isMale};
        if (!formulaId.isEmpty())
            config.formulaId = formulaId;
        std::optional<CustomRecording> recording;
        // The recording takes the row's formulaId as its id, so a row with a recording name is
        // always one whose config points at that recording.
        if (!recordingName.isEmpty())
            recording = CustomRecording{.id = formulaId, .name = recordingName, .filePath = u"/tmp/r.m4a"_qs};
        PlaybackState state{.phase = phase, .position = 3s, .totalDuration = 60s,
                            .currentCycle = cycle, .totalCycles = cycles, .isPlaying = true};
        // The result is stored on the state so that nowPlayingItem below receives a state with its
        // nowPlaying filled in.
        state.nowPlaying = nowPlaying(state, config, recording);
        QCOMPARE(state.nowPlaying.formulaName, formulaName);
        QCOMPARE(state.nowPlaying.announcement, announcement);
        QCOMPARE(state.nowPlaying.heading, heading);
        QCOMPARE(state.nowPlaying.wordsName, wordsName);
        QCOMPARE(state.nowPlaying.recordingLine, recordingLine);

        // The state says 60s total and 3s in, but the item must report 9s, the length given here
        // for the step's own audio.
        const MediaItem item = nowPlayingItem(state, {.session = 7, .length = 9s, .position = 2s});
        QCOMPARE(item.title, title);
        QCOMPARE(item.album, album);
        QCOMPARE(item.artist, u"Vestrana"_qs);
        QCOMPARE(item.duration, 9s); // the step's own audio, not the cycle
    }

    // Paused, no line says that something plays: each says so and names what was playing.
    void pausedSaysSo_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("formulaId");
        QTest::addColumn<QString>("recordingName");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("announcement");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("recordingLine");
        QTest::addColumn<QString>("wordsName");

        // A paused formula gets a paused heading, and the announcement reads "Repetarea 1 din 3,
        // în pauză" before the name.
        QTest::newRow("formula")
            << Phase::Formula << u"formula5"_qs << QString() << 3 << u"Comuniune cu Brahman"_qs
            << u"Repetarea 1 din 3, în pauză: formula Comuniune cu Brahman"_qs << u"În pauză: formula"_qs
            << QString() << u"Textul formulei: Comuniune cu\nBrahman"_qs;
        // With one cycle the paused recording's announcement has no repetition prefix, and its
        // recording line and words name take paused forms.
        QTest::newRow("recording, one cycle")
            << Phase::Formula << u"recording_1"_qs << u"A mea"_qs << 1 << u"A mea"_qs
            << u"În pauză: înregistrarea A mea"_qs << u"În pauză: formula"_qs
            << u"Înregistrarea personală"_qs << u"Înregistrarea: A mea"_qs;
        QTest::newRow("music")
            << Phase::Music << u"formula1"_qs << QString() << 3 << u"Muzică de binecuvântare"_qs
            << u"Repetarea 1 din 3, în pauză: muzică de binecuvântare"_qs << QString() << QString() << QString();
        // A paused gong in a one-cycle session announces without a prefix and shows no heading.
        QTest::newRow("gong, one cycle")
            << Phase::Bell << QString() << QString() << 1 << u"Gong"_qs
            << u"În pauză: gong"_qs << QString() << QString() << QString();
        QTest::newRow("thanksgiving")
            << Phase::ThanksgivingFormula << u"formula1"_qs << QString() << 3 << u"Formula de mulțumire"_qs
            << u"În pauză: formula de mulțumire"_qs << u"În pauză: formula de mulțumire"_qs
            << QString() << QString();
    }

    // Same setup as entryPerStep but with isPlaying false and cycle 1. The title must stay what
    // was playing, while the announcement, heading, recording line and words name switch to paused
    // wording.
    void pausedSaysSo()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, formulaId);
        QFETCH(QString, recordingName);
        QFETCH(int, cycles);
        QFETCH(QString, title);
        QFETCH(QString, announcement);
        QFETCH(QString, heading);
        QFETCH(QString, recordingLine);
        QFETCH(QString, wordsName);

        // isMale is left at its default, yet the formula5 row expects the name that entryPerStep
        // gets with isMale true, so the default config selects that wording.
        SessionConfig config{.repetitions = cycles};
        if (!formulaId.isEmpty())
            config.formulaId = formulaId;
        std::optional<CustomRecording> recording;
        if (!recordingName.isEmpty())
            recording = CustomRecording{.id = formulaId, .name = recordingName, .filePath = u"/tmp/r.m4a"_qs};
        const PlaybackState state{.phase = phase, .position = 3s, .totalDuration = 60s,
                                  .currentCycle = 1, .totalCycles = cycles, .isPlaying = false};
        const NowPlaying now = nowPlaying(state, config, recording);
        QCOMPARE(now.title, title); // the desktop's entry keeps what was playing
        QCOMPARE(now.announcement, announcement);
        QCOMPARE(now.heading, heading);
        QCOMPARE(now.recordingLine, recordingLine);
        QCOMPARE(now.wordsName, wordsName);
    }

    // A recording given with a music-only configuration is not played, so it names nothing.
    void recordingWithoutAFormulaIsNotSpoken()
    {
        // SessionConfig{} has no formulaId, so the recording's id matches nothing and the
        // music-only title and status appear, as in the "music only, one cycle" row.
        const CustomRecording recording{.id = u"recording_1"_qs, .name = u"A mea"_qs};
        const PlaybackState state{.phase = Phase::Music, .currentCycle = 1, .totalCycles = 1};
        const NowPlaying now = nowPlaying(state, SessionConfig{}, recording);
        QCOMPARE(now.title, u"Muzică de binecuvântare"_qs);
        QCOMPARE(now.status, u"Sesiune de binecuvântare"_qs);
    }

    // Pause or play with stop while a step runs; nothing to press otherwise.
    void desktopControls_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<PlaybackCommands>("commands");
        QTest::addColumn<MediaProcessingState>("processing");
        QTest::newRow("playing") << Phase::Music << true << PlaybackCommands{.pause = true, .stop = true}
                                 << MediaProcessingState::Ready;
        QTest::newRow("paused gong") << Phase::Bell << false << PlaybackCommands{.resume = true, .stop = true}
                                     << MediaProcessingState::Ready;
        QTest::newRow("thanksgiving") << Phase::ThanksgivingFormula << true
                                      << PlaybackCommands{.pause = true, .stop = true} << MediaProcessingState::Ready;
        // Before the first step only play is offered, and the processing state is Idle rather than
        // Ready.
        QTest::newRow("before the first step") << Phase::Idle << false << PlaybackCommands{.play = true}
                                               << MediaProcessingState::Idle;
        // After the end, play starts again and stop returns to the set-up, with processing
        // reported as Completed.
        QTest::newRow("complete") << Phase::Complete << false << PlaybackCommands{.play = true, .stop = true}
                                  << MediaProcessingState::Completed;
    }

    void desktopControls()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, playing);
        QFETCH(PlaybackCommands, commands);
        QFETCH(MediaProcessingState, processing);
        // The state's position equals its 60s total, but the shown position must be the 2s passed
        // for the step's audio.
        const PlaybackState state{.phase = phase, .position = 60s, .totalDuration = 60s, .isPlaying = playing};
        const MediaPlaybackState shown = nowPlayingPlayback(state, {.session = 1, .length = 7s, .position = 2s});
        QVERIFY(shown.commands == commands);
        QVERIFY(shown.processingState == processing);
        QCOMPARE(shown.playing, playing);
        QCOMPARE(shown.position, 2s); // the step's own audio, as the desktop follows it
    }

    // A new id for every step and every session, the same one for a step played
    // again; each fits in a D-Bus object path.
    void idsTellStepsApart()
    {
        // Builds a minimal state for one session, cycle and phase and returns only the id of the
        // item nowPlayingItem makes from it.
        const auto id = [&](quint64 session, qint64 cycle, Phase phase) {
            const PlaybackState state{.phase = phase, .currentCycle = cycle, .totalCycles = 2};
            return nowPlayingItem(state, {.session = session, .length = 1s}).id;
        };
        QSet<QString> seen;
        // 2 sessions × 2 cycles × 4 phases give 16 ids. Each must contain only letters, digits and
        // underscores, as one element of a D-Bus object path, and none may repeat.
        for (quint64 session : {1, 2}) {
            for (qint64 cycle : {1, 2}) {
                for (Phase phase : {Phase::Formula, Phase::Music, Phase::Bell, Phase::ThanksgivingFormula}) {
                    const QString value = id(session, cycle, phase);
                    QVERIFY2(QRegularExpression(u"^[A-Za-z0-9_]+$"_qs).match(value).hasMatch(), qPrintable(value));
                    QVERIFY2(!seen.contains(value), qPrintable(value));
                    seen.insert(value);
                }
            }
        }
        // The same inputs give the same id, so a step played again keeps its track.
        QCOMPARE(id(2, 1, Phase::Music), id(2, 1, Phase::Music));
    }
};

QTEST_GUILESS_MAIN(TestNowPlaying)
#include "tst_now_playing.moc"
