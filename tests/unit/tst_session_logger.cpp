/*
 * Integration tests of session logging. The real BlessingAudioHandler plays on a FakeAudioPlayer
 * under a FakeClock, PlaybackControls issues the commands, and SessionLogger writes entries into a
 * Journal kept in an SQLite file in a temporary directory. init wires the handler's signals to the
 * logger and keeps the latest playback state. Tests move time by hand and drain queued events,
 * then read entries from the journal or straight from the file through a second connection. Some
 * tests feed the logger states directly, without the handler.
 */
#include "audio/blessing_audio_handler.h"
#include "core/formula.h"
#include "journal/journal.h"
#include "journal/session_logger.h"
#include "ui/playback_controls.h"
#include "fake_audio_player.h"
#include "fake_clock.h"
#include "fake_preferences_store.h"
#include "queued_events.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using Phase = PlaybackPhase;
using namespace Qt::StringLiterals;

// Sessions played by the real session player over a scripted audio player,
// logged into a real journal file; time moves only by hand.
class TestSessionLogger : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Shared by the journal and the tests. It lives across tests, so cleanup clears its values.
    test::FakePreferencesStore prefs;
    // Shared, because the handler holds it and the logger's time function captures a copy.
    std::shared_ptr<test::FakeClock> clock;
    // Points into the player the handler owns, so it is valid only until handler is reset.
    test::FakeAudioPlayer *player = nullptr;
    std::unique_ptr<BlessingAudioHandler> handler;
    std::unique_ptr<PlaybackControls> controls;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<SessionLogger> logger;
    // Updated from playbackStateStream, so it is current only after events have been drained.
    PlaybackState last;

    // init removes this file, so each test starts with an empty journal.
    QString path() const { return dir.filePath(QStringLiteral("journal.sqlite")); }

    void settle() { test::processQueuedEvents(); }

    // Moves time first, then drains events, so whatever the new time makes due has run before the
    // next check.
    void advance(std::chrono::milliseconds by)
    {
        clock->advance(by);
        settle();
    }

    // Completes steps until the phase is reached.
    void playUntil(Phase phase, qint64 cycle = -1)
    {
        // Each pass finishes the player's current step. The guard of 100 passes stops a phase that
        // never comes from looping forever.
        for (int guard = 0; guard < 100; ++guard) {
            settle();
            // A cycle of -1 accepts the phase in any cycle.
            if (last.phase == phase && (cycle < 0 || last.currentCycle == cycle))
                return;
            player->complete();
        }
        QFAIL("the phase never came");
    }

    // What the file holds for the one entry, read through a connection of its own.
    QVariantMap storedRow()
    {
        // Flushing first lets pending journal writes reach the file before another connection
        // reads it.
        journal->flush();
        QVariantMap row;
        {
            // A named connection separate from the journal's. The inner block destroys the handle
            // and the query before removeDatabase, which Qt expects of a connection being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(path());
            db.open();
            QSqlQuery q(QStringLiteral("SELECT outcome, played_ms, repetitions_completed, formula_name FROM sessions"), db);
            // Only the first row is read; a second row is flagged as "more".
            if (q.next()) {
                row = {{QStringLiteral("outcome"), q.value(0)}, {QStringLiteral("played"), q.value(1)},
                       {QStringLiteral("reps"), q.value(2)}, {QStringLiteral("name"), q.value(3)}};
            }
            if (q.next())
                row.insert(QStringLiteral("more"), true);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return row;
    }

    JournalEntry only()
    {
        journal->flush();
        // More or fewer than one entry is only warned about. value(0) returns a
        // default-constructed entry when there is none.
        if (journal->entries().size() != 1)
            qWarning() << "entries:" << journal->entries().size();
        return journal->entries().value(0);
    }

    void useLogger(std::chrono::milliseconds checkpointPeriod)
    {
        // Replacing logger destroys the old one along with its connections. Time comes from the
        // clock in milliseconds since the epoch, and checkpointPeriod sets how often an open entry
        // is written.
        logger = std::make_unique<SessionLogger>(journal.get(), clock.get(),
                                                 [c = clock] { return c->currentMsSinceEpoch(); }, checkpointPeriod);
        connect(handler.get(), &BlessingAudioHandler::sessionStarting, logger.get(), &SessionLogger::onSessionStarting);
        connect(handler.get(), &BlessingAudioHandler::sessionStateStream, logger.get(), &SessionLogger::onPlaybackState);
    }

private slots:
    void init()
    {
        // The handler takes ownership of the player, and the raw pointer is kept first so tests
        // can script it.
        QFile::remove(path());
        clock = std::make_shared<test::FakeClock>();
        auto p = std::make_unique<test::FakeAudioPlayer>();
        player = p.get();
        handler = std::make_unique<BlessingAudioHandler>(std::move(p), clock);
        controls = std::make_unique<PlaybackControls>(handler.get());
        journal = std::make_unique<Journal>(path(), &prefs);
        // One flush up front, so the journal's opening work is done before the session starts.
        journal->flush();
        useLogger(SessionLogger::defaultCheckpointPeriod);
        connect(handler.get(), &BlessingAudioHandler::playbackStateStream, this, [this](const PlaybackState &s) { last = s; });
    }

    void cleanup()
    {
        // Torn down in reverse order of dependency: the logger uses the journal, and the controls
        // use the handler.
        logger.reset();
        journal.reset();
        controls.reset();
        handler.reset();
        // Clearing the values keeps settings such as the disabled journal from leaking into the
        // next test.
        prefs.values.clear();
    }

    // Played time leaves pauses out; the 30 s checkpoint reaches the file mid-session.
    void completedSessionCountsOnlyTheSoundPlayed()
    {
        const qint64 start = clock->currentMsSinceEpoch();
        // 45 s cycles, two repetitions, with a bell step between them.
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s, .repetitions = 2, .bellEnabled = true}));
        settle();
        QCOMPARE(last.phase, Phase::Music);
        advance(10s);
        controls->pause();
        settle();
        // Ten seconds sounded before the pause. The paused 20 s bring the clock to 30 s, where the
        // checkpoint writes only the 10 s played.
        advance(20s); // paused: the 30 s checkpoint falls here
        QCOMPARE(storedRow().value(QStringLiteral("played")).toLongLong(), 10000);
        QCOMPARE(storedRow().value(QStringLiteral("outcome")).toString(), QStringLiteral("open"));
        controls->resume();
        settle();
        advance(5s);
        // player->complete finishes steps without moving the clock, so only the advances count: 10
        // s + 5 s + 2 s = 17000 ms.
        playUntil(Phase::Bell, 1);
        advance(2s);
        playUntil(Phase::Complete);

        const JournalEntry e = only();
        QCOMPARE(e.outcome, JournalOutcome::Completed);
        QCOMPARE(e.startedUtcMs, start);
        QCOMPARE(e.playedMs, 17000);
        QCOMPARE(e.repetitionsCompleted, 2);
        QCOMPARE(e.plannedRepetitions, 2);
        QCOMPARE(e.cycleSeconds, 45);
        QCOMPARE(e.formulaKind, JournalFormulaKind::MusicOnly);
        QVERIFY(e.bellEnabled && e.musicEnabled && !e.thanksgivingEnabled);
        QCOMPARE(storedRow().value(QStringLiteral("outcome")).toString(), QStringLiteral("completed"));
        QCOMPARE(storedRow().value(QStringLiteral("played")).toLongLong(), 17000);

        // Leaving the completion view adds nothing.
        controls->stop();
        settle();
        // Stop after completion must not add a second row.
        QVERIFY(!storedRow().contains(QStringLiteral("more")));
    }

    void shorterCheckpointPeriodSavesSooner()
    {
        useLogger(2s);
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s, .repetitions = 1}));
        settle();
        QCOMPARE(last.phase, Phase::Music);
        advance(1500ms);
        // A row exists from the start with 0 played; nothing is written before the first 2 s
        // period ends.
        QCOMPARE(storedRow().value(QStringLiteral("played")).toLongLong(), 0);
        advance(500ms);
        // At 2 s the checkpoint writes 2000 ms, and two seconds later it writes 4000 ms, with the
        // entry still open.
        QCOMPARE(storedRow().value(QStringLiteral("played")).toLongLong(), 2000);
        advance(2s);
        QCOMPARE(storedRow().value(QStringLiteral("played")).toLongLong(), 4000);
        QCOMPARE(storedRow().value(QStringLiteral("outcome")).toString(), QStringLiteral("open"));
    }

    // The period a setting asks for is taken only within bounds.
    void checkpointPeriodSettings_data()
    {
        QTest::addColumn<QString>("text");
        // The accepted range is a whole number from 100 to 30000 inclusive. Units, fractions,
        // signs, empty text and values past 64 bits are refused.
        QTest::addColumn<qint64>("ms"); // 0: refused

        QTest::newRow("a second") << u"1000"_s << qint64(1000);
        QTest::newRow("shortest") << u"100"_s << qint64(100);
        QTest::newRow("the default") << u"30000"_s << qint64(30000);
        QTest::newRow("too short") << u"99"_s << qint64(0);
        QTest::newRow("zero") << u"0"_s << qint64(0);
        QTest::newRow("negative") << u"-1000"_s << qint64(0);
        QTest::newRow("longer than the default") << u"30001"_s << qint64(0);
        QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s << qint64(0);
        QTest::newRow("with a unit") << u"2s"_s << qint64(0);
        QTest::newRow("with a fraction") << u"1000.5"_s << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
    }

    void checkpointPeriodSettings()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QString error;
        const auto period = checkpointPeriodSetting(text, &error);
        // A refused text yields an empty optional, which counts here as 0.
        QCOMPARE(period ? period->count() : 0, ms);
        // A refusal sets the error to the text in quotes followed by the range rule. An accepted
        // one leaves the error empty.
        QCOMPARE(error, ms ? QString() : u'"' + text + u"\" is not a whole number of milliseconds from 100 to 30000"_s);
    }

    void stoppedSessionKeepsTheFormulaNameAndFinishedCycles()
    {
        const Formula &formula = formulaCatalogue().first();
        controls->startSession(SessionConfig{}.copyWith(
            {.cycleDuration = 60s, .repetitions = 3, .formulaId = formula.id, .silentModeEnabled = true, .isMale = false}));
        playUntil(Phase::Music, 1);
        advance(3s);
        // 3 s in the music of cycle 1, then 1 s into the formula of cycle 2, so 4000 ms are
        // played.
        playUntil(Phase::Formula, 2);
        advance(1s);
        controls->stop();
        settle();

        const JournalEntry e = only();
        QCOMPARE(e.outcome, JournalOutcome::Stopped);
        QCOMPARE(e.formulaKind, JournalFormulaKind::BuiltIn);
        QCOMPARE(e.formulaId, formula.id);
        QCOMPARE(e.formulaName, formula.shortName(false));
        QVERIFY(!e.isMale && !e.musicEnabled);
        // Only cycle 1 finished before the stop, so one repetition completed out of three planned.
        QCOMPARE(e.repetitionsCompleted, 1);
        QCOMPARE(e.plannedRepetitions, 3);
        QCOMPARE(e.playedMs, 4000);
    }

    void recordingIsLoggedUnderItsNameAtThatTime()
    {
        // An empty file is created so the recording's path exists when the session starts.
        QFile take(dir.filePath(QStringLiteral("recording_1.m4a")));
        QVERIFY(take.open(QIODevice::WriteOnly));
        take.close();
        CustomRecording recording;
        recording.id = QStringLiteral("recording_1");
        recording.name = QStringLiteral("Rugăciunea de seară");
        recording.filePath = take.fileName();
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s, .formulaId = recording.id}), recording);
        playUntil(Phase::Music);
        controls->stop();
        settle();
        const JournalEntry e = only();
        QCOMPARE(e.formulaKind, JournalFormulaKind::Recording);
        // The entry takes the recording's name as it is when the session starts, non-ASCII text
        // included.
        QCOMPARE(e.formulaName, recording.name);
        QCOMPARE(e.outcome, JournalOutcome::Stopped);
    }

    // A failure is the session's end only if nothing recovers it before the stop.
    void failuresAreFailedOnlyWhenTheSessionEndsWithThem_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("outcomes");
        QTest::newRow("failure, then stop") << u"play fail stop"_s << QStringList{u"failed"_s};
        QTest::newRow("failure, resume, stop") << u"play fail resume stop"_s << QStringList{u"stopped"_s};
        QTest::newRow("failure, resume, complete") << u"play fail resume complete"_s << QStringList{u"completed"_s};
        QTest::newRow("stop with no failure") << u"play pause stop"_s << QStringList{u"stopped"_s};
        // A session that never sounded leaves no practice behind.
        QTest::newRow("failure at the start, then a new start") << u"failidle start play stop"_s
                                                                 << QStringList{u"stopped"_s};
        QTest::newRow("failure at the start, then stop") << u"failidle stop"_s << QStringList{};
        QTest::newRow("failure at the start, then the app ends") << u"failidle quit"_s << QStringList{};
        QTest::newRow("failure at the start, retried") << u"failidle play stop"_s << QStringList{u"stopped"_s};
        QTest::newRow("paused before the first sound, then stop") << u"pause stop"_s << QStringList{};
        // The app ending cuts a sounding session short, not one a failure already held.
        QTest::newRow("the app ends while it sounds") << u"play quit"_s << QStringList{u"interrupted"_s};
        QTest::newRow("the app ends while paused") << u"play pause quit"_s << QStringList{u"interrupted"_s};
        QTest::newRow("the app ends after a failure") << u"play fail quit"_s << QStringList{u"failed"_s};
    }
    void failuresAreFailedOnlyWhenTheSessionEndsWithThem()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, outcomes);
        // The logger is fed directly, with no handler. The session plans two repetitions, and each
        // state is cycle 1 of 2.
        logger->onSessionStarting(SessionConfig{}.copyWith({.repetitions = 2}), std::nullopt);
        const auto state = [](Phase phase, bool playing, std::optional<QString> error = std::nullopt) {
            return PlaybackState{.phase = phase, .currentCycle = 1, .totalCycles = 2, .isPlaying = playing, .errorMessage = error};
        };
        for (const QString &step : script.split(u' ')) {
            if (step == QLatin1String("play") || step == QLatin1String("resume"))
                logger->onPlaybackState(state(Phase::Music, true));
            else if (step == QLatin1String("pause"))
                logger->onPlaybackState(state(Phase::Music, false));
            else if (step == QLatin1String("fail"))
                logger->onPlaybackState(state(Phase::Music, false, QStringLiteral("Failed to play music: gone")));
            else if (step == QLatin1String("failidle"))
                logger->onPlaybackState(state(Phase::Idle, false, QStringLiteral("Failed to play music: gone")));
            else if (step == QLatin1String("stop"))
                logger->onPlaybackState(PlaybackState::idle());
            else if (step == QLatin1String("complete"))
                logger->onPlaybackState(state(Phase::Complete, false));
            else if (step == QLatin1String("start"))
                logger->onSessionStarting(SessionConfig{}, std::nullopt);
            else if (step == QLatin1String("quit"))
                logger->interrupt();
            // One second passes between steps, so each step happens at a later time.
            clock->advance(1s);
        }
        journal->flush();
        QStringList seen;
        for (const JournalEntry &e : journal->entries())
            seen << outcomeKey(e.outcome);
        QCOMPARE(seen, outcomes);
    }

    // A start the plan refuses leaves the running session's entry as it was:
    // still open, still counting, and closed by the real end.
    void refusedStartTouchesNoEntry()
    {
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s, .repetitions = 2}));
        settle();
        // 4 s sound before the refused start and 6 s after it, so the stopped entry counts 10000
        // ms.
        advance(4s);
        QTest::ignoreMessage(QtWarningMsg, "Invalid repetitions: 0");
        // Zero repetitions is refused with a warning and an error in the published state, but the
        // running session keeps counting.
        controls->startSession(SessionConfig{}.copyWith({.repetitions = 0}));
        settle();
        QVERIFY(last.errorMessage);
        advance(6s);
        QCOMPARE(storedRow().value(QStringLiteral("outcome")).toString(), QStringLiteral("open"));
        controls->stop();
        settle();
        const JournalEntry e = only();
        QCOMPARE(e.outcome, JournalOutcome::Stopped);
        QCOMPARE(e.playedMs, 10000);
        // The planned repetitions stay those of the running session, not those of the refused
        // start.
        QCOMPARE(e.plannedRepetitions, 2);

        // Refused with nothing running: nothing to log.
        QTest::ignoreMessage(QtWarningMsg, "Invalid repetitions: 0");
        controls->startSession(SessionConfig{}.copyWith({.repetitions = 0}));
        settle();
        QCOMPARE(last.phase, Phase::Idle);
        // With nothing running, the refused start does not start logging.
        QVERIFY(!logger->logging());
        QCOMPARE(journal->entries().size(), 1);
    }

    // A first step that cannot load: nothing sounded, so nothing is kept,
    // however the session ends.
    void sessionThatNeverSoundedLeavesNoEntry()
    {
        // The first music step's source fails, so nothing ever sounds and the error reaches the
        // published state.
        player->failingSources.insert(u"assets/audio/binecuvantare_45_sec.mp3"_s, u"no output"_s);
        QTest::ignoreMessage(QtWarningMsg, "Failed to play music: no output");
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s}));
        settle();
        QVERIFY(last.errorMessage);
        advance(2s);
        // Time passing after the failure still starts no logging.
        QVERIFY(!logger->logging());
        controls->stop();
        settle();
        journal->flush();
        QCOMPARE(journal->entries().size(), 0);
    }

    // A start request the player refuses sounds nothing and logs nothing.
    void nothingIsLoggedForAStrayState()
    {
        // A playing state with no onSessionStarting before it starts no entry.
        logger->onPlaybackState(PlaybackState{.phase = Phase::Music, .isPlaying = true});
        logger->onPlaybackState(PlaybackState::idle());
        journal->flush();
        QCOMPARE(journal->entries().size(), 0);
    }

    void switchedOffJournalLogsNothingAndRemembersIt()
    {
        journal->setEnabled(false);
        // The switch is saved to prefs later, hence the QTRY wait.
        QTRY_COMPARE(prefs.getBool(PrefKeys::journalEnabled), std::optional<bool>(false));
        controls->startSession(SessionConfig{}.copyWith({.cycleDuration = 45s}));
        playUntil(Phase::Complete);
        journal->flush();
        QCOMPARE(journal->entries().size(), 0);

        // A journal on another file that reads the same prefs starts disabled and not logging.
        Journal again(dir.filePath(QStringLiteral("other.sqlite")), &prefs);
        QVERIFY(!again.enabled());
        QVERIFY(!again.logging());
    }
};

QTEST_GUILESS_MAIN(TestSessionLogger)

#include "tst_session_logger.moc"
