#pragma once

#include "core/clock.h"
#include "core/custom_recording.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "journal/journal.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// Writes each session into the journal by watching what the session player
// publishes; it never steers playback. The entry opens when the session first
// sounds, so a session that never sounded leaves no entry; it is saved at
// every step and every checkpoint period (30 s unless set shorter), and closes
// as completed, stopped or failed (held by a failure when it ended). Played
// time counts only while sound plays, on a monotonic clock.
class SessionLogger : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultCheckpointPeriod{30000};
    // The shortest period a setting may ask for: each save is a write to disk.
    static constexpr std::chrono::milliseconds shortestCheckpointPeriod{100};

    SessionLogger(Journal *journal, Clock *clock, std::function<qint64()> monotonicMs,
                  std::chrono::milliseconds checkpointPeriod = defaultCheckpointPeriod, QObject *parent = nullptr);
    ~SessionLogger() override;

    void onSessionStarting(const SessionConfig &config, const std::optional<CustomRecording> &recording);
    void onPlaybackState(const PlaybackState &state);
    // The app is ending under a running session (logout, a terminal's Ctrl+C,
    // the window closed): its entry closes now with the sound heard so far, as
    // interrupted; a session already held by a failure was not cut short by
    // the end, and closes as failed, as a stop would close it.
    void interrupt();
    bool logging() const { return m_active.has_value(); }

private:
    struct Active {
        JournalEntry entry;
        Journal::Handle handle;
        qint64 playedMs = 0;
        qint64 playingSinceMs = -1; // monotonic; -1 while silent
        bool failedUnrecovered = false;
        PlaybackPhase phase = PlaybackPhase::Idle;
        qint64 cycle = 0;
        std::unique_ptr<Clock::Ticker> ticker;
    };

    void open(const JournalEntry &pending);
    void save();
    void finish(JournalOutcome outcome);
    qint64 playedNow() const;

    Journal *m_journal;
    Clock *m_clock;
    std::function<qint64()> m_monotonicMs;
    std::chrono::milliseconds m_checkpointPeriod;
    std::optional<JournalEntry> m_pending;
    std::optional<Active> m_active;
};

// The checkpoint period a setting's text asks for, in whole milliseconds:
// nothing when it is empty, not a number, or outside the shortest and the
// default period (error says which).
std::optional<std::chrono::milliseconds> checkpointPeriodSetting(const QString &text, QString *error = nullptr);

// The entry a start request will be logged as.
JournalEntry journalEntryFor(const SessionConfig &config, const std::optional<CustomRecording> &recording,
                             qint64 nowUtcMs);

} // namespace vestrana
