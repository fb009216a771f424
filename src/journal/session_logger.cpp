/*
 * Turns the session player's start requests and published playback states into one journal entry
 * per session that sounded. onSessionStarting keeps a pending entry; the first sounding state in
 * onPlaybackState opens it with Journal::begin. After that, phase or cycle changes and a periodic
 * ticker call save, which sends a checkpoint with the played time and the end time so far. finish
 * sets the outcome, saves once more and drops the active state together with its ticker. interrupt
 * and the destructor handle the app ending.
 */
#include "journal/session_logger.h"

#include "core/now_playing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionLogger, "SessionLogger")

namespace vestrana {

std::optional<std::chrono::milliseconds> checkpointPeriodSetting(const QString &text, QString *error)
{
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    // Both bounds are inclusive: "100" and "30000" pass, while "99", "30001", "" and "1.5" fail,
    // the last two because toLongLong rejects them.
    if (ok && ms >= SessionLogger::shortestCheckpointPeriod.count() && ms <= SessionLogger::defaultCheckpointPeriod.count())
        return std::chrono::milliseconds(ms);
    if (error)
        *error = QLatin1Char('"') + text + QStringLiteral("\" is not a whole number of milliseconds from ")
            + QString::number(SessionLogger::shortestCheckpointPeriod.count()) + QStringLiteral(" to ")
            + QString::number(SessionLogger::defaultCheckpointPeriod.count());
    return std::nullopt;
}

JournalEntry journalEntryFor(const SessionConfig &config, const std::optional<CustomRecording> &recording,
                             qint64 nowUtcMs)
{
    JournalEntry e;
    e.startedUtcMs = nowUtcMs;
    e.endedUtcMs = nowUtcMs;
    // The offset is the local one at the start instant and is stored with the entry.
    e.utcOffsetSeconds = QDateTime::fromMSecsSinceEpoch(nowUtcMs, Qt::LocalTime).offsetFromUtc();
    if (recording) {
        e.formulaKind = JournalFormulaKind::Recording;
        e.formulaId = recording->id;
        e.formulaName = recording->name;
    } else if (config.formulaId) {
        e.formulaKind = JournalFormulaKind::BuiltIn;
        e.formulaId = *config.formulaId;
        // When the config yields no name for its formula, the id itself is stored as the name.
        e.formulaName = configuredFormulaName(config).value_or(*config.formulaId);
    }
    e.isMale = config.isMale;
    e.plannedRepetitions = config.repetitions;
    e.cycleSeconds = int(wholeSeconds(config.cycleDuration));
    e.bellEnabled = config.bellEnabled;
    e.musicEnabled = !config.silentModeEnabled;
    e.thanksgivingEnabled = config.thanksgivingFormulaEnabled;
    e.outcome = JournalOutcome::Open;
    return e;
}

SessionLogger::SessionLogger(Journal *journal, Clock *clock, std::function<qint64()> monotonicMs,
                             std::chrono::milliseconds checkpointPeriod, QObject *parent)
    : QObject(parent)
    , m_journal(journal)
    , m_clock(clock)
    , m_monotonicMs(std::move(monotonicMs))
    , m_checkpointPeriod(checkpointPeriod)
{
}

SessionLogger::~SessionLogger()
{
    // Quitting mid-session leaves the entry as last saved; the next start
    // marks it interrupted, as after a crash.
    if (m_active)
        save();
}

void SessionLogger::onSessionStarting(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    // A start replaces the session before it.
    if (m_active)
        finish(m_active->failedUnrecovered ? JournalOutcome::Failed : JournalOutcome::Stopped);
    // The old pending entry is dropped even when logging is off, so a later sound is never logged
    // under an earlier request.
    m_pending.reset();
    if (!m_journal->logging())
        return;
    // The start time is the wall clock at the request, not at the first sound; the end time starts
    // equal to it.
    m_pending = journalEntryFor(config, recording, m_clock->currentMsSinceEpoch());
}

void SessionLogger::interrupt()
{
    m_pending.reset();
    if (m_active)
        finish(m_active->failedUnrecovered ? JournalOutcome::Failed : JournalOutcome::Interrupted);
}

void SessionLogger::open(const JournalEntry &pending)
{
    Active a;
    a.entry = pending;
    a.handle = m_journal->begin(pending);
    // Without a handle the session stays unlogged: m_active remains empty, and onPlaybackState
    // returns on seeing that.
    if (!a.handle)
        return;
    // The ticker lives in Active, so resetting m_active in finish also ends the periodic saves.
    a.ticker = m_clock->startTicker(m_checkpointPeriod, [this] { save(); });
    m_active = std::move(a);
}

qint64 SessionLogger::playedNow() const
{
    qint64 played = m_active->playedMs;
    // A running stretch is added without being folded in: playedMs 40000, playing since 100000,
    // now 105000 gives 45000. A clock reading below the start counts as zero.
    if (m_active->playingSinceMs >= 0)
        played += std::max<qint64>(0, m_monotonicMs() - m_active->playingSinceMs);
    return played;
}

void SessionLogger::save()
{
    if (!m_active)
        return;
    JournalEntry e = m_active->entry;
    e.playedMs = playedNow();
    // The end time never falls before the start, even if the wall clock is set back.
    e.endedUtcMs = std::max(m_clock->currentMsSinceEpoch(), e.startedUtcMs);
    m_journal->checkpoint(m_active->handle, e);
}

void SessionLogger::finish(JournalOutcome outcome)
{
    // Every caller checks m_active first. The outcome is set before the final save so that the
    // last checkpoint carries it.
    m_active->entry.outcome = outcome;
    save();
    qCInfo(lcSessionLogger).noquote() << "Session logged as" << outcomeKey(outcome) << "after"
                                      << playedNow() << "ms of sound";
    m_active.reset();
}

void SessionLogger::onPlaybackState(const PlaybackState &state)
{
    const bool failure = state.errorMessage.has_value();
    // A failure counts as silence even when the player still reports playing.
    const bool sounding = isPlayingPhase(state.phase) && state.isPlaying && !failure;
    if (!m_active) {
        // Nothing asked to start: a stray state (a resume from the desktop with no session).
        if (!m_pending)
            return;
        // Ended before a sound was heard: no practice to keep.
        if (state.phase == PlaybackPhase::Complete || (state.phase == PlaybackPhase::Idle && !failure)) {
            m_pending.reset();
            return;
        }
        // Loading, paused before the first sound, or held by a failure: a
        // retry may still sound.
        if (!sounding)
            return;
        const JournalEntry pending = *m_pending;
        m_pending.reset();
        // open can leave m_active empty when the journal refuses, which the next check catches.
        open(pending);
        if (!m_active)
            return;
    }
    Active &a = *m_active;

    const qint64 now = m_monotonicMs();
    // Silence-to-sound transitions start a stretch; sound-to-silence transitions fold it into
    // playedMs, so time paused or failed is never counted.
    if (sounding && a.playingSinceMs < 0) {
        a.playingSinceMs = now;
    } else if (!sounding && a.playingSinceMs >= 0) {
        a.playedMs += std::max<qint64>(0, now - a.playingSinceMs);
        a.playingSinceMs = -1;
    }

    if (failure)
        a.failedUnrecovered = true;
    else if (state.isPlaying)
        a.failedUnrecovered = false; // resumed: the same session goes on

    // A cycle counts once its music has finished: the gong and the
    // thanksgiving come after it, and the next cycle's first step names the next number.
    qint64 done = 0;
    switch (state.phase) {
    case PlaybackPhase::Formula:
    // In Music of cycle 3, two cycles are done; in Bell or the thanksgiving of cycle 3, three are.
    case PlaybackPhase::Music: done = state.currentCycle - 1; break;
    case PlaybackPhase::Bell:
    case PlaybackPhase::ThanksgivingFormula: done = state.currentCycle; break;
    case PlaybackPhase::Complete: done = a.entry.plannedRepetitions; break;
    case PlaybackPhase::Idle: break;
    }
    // The count never goes down and stays within 0 and the planned number: Bell of cycle 5 with 4
    // planned stores 4.
    a.entry.repetitionsCompleted = int(std::clamp<qint64>(std::max<qint64>(a.entry.repetitionsCompleted, done), 0,
                                                          a.entry.plannedRepetitions));

    if (state.phase == PlaybackPhase::Complete) {
        finish(JournalOutcome::Completed);
        return;
    }
    if (state.phase == PlaybackPhase::Idle && !failure) {
        finish(a.failedUnrecovered ? JournalOutcome::Failed : JournalOutcome::Stopped);
        return;
    }
    // A save goes out only when the phase or the cycle changes, not on every published state; the
    // ticker covers the time in between.
    if (state.phase != a.phase || state.currentCycle != a.cycle) {
        a.phase = state.phase;
        a.cycle = state.currentCycle;
        save();
    }
}

} // namespace vestrana
