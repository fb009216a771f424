#pragma once

#include "core/custom_recording.h"
#include "core/durations.h"
#include "core/now_playing.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "core/session_plan.h"
#include "core/sound_mix.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

// The session player's logic as a pure state machine: a state and an event
// give the next state and the commands that carry it out. The driver
// (audio/blessing_audio_handler) does the commands on the audio player and
// feeds the player's events back; nothing here waits, reads a clock or
// touches a file.
namespace vestrana::engine {

// Where a session stands. Loading* wait for a step's source; the others hold
// a loaded step (or none).
enum class Stage {
    Idle,              // no session (never started, or stopped)
    Loading,           // a step loads and plays once loaded
    LoadingPaused,     // a step loads and stays paused once loaded (the user paused)
    LoadingCallPaused, // a step loads during a call and waits for its end
    Sounding,          // a step plays (or the player stopped on its own)
    Paused,            // paused by the user
    CallPaused,        // paused by a call; its end resumes the session
    Failed,            // held by a failure: a resume plays the step again
    Complete,          // played to its end; kept for the completed texts
};

// What the engine knows of the player: what its commands did (per the
// player's contract) and what its events told since.
struct PlayerView {
    enum class Source { None, Loading, Ready, Completed };
    bool playing = false;
    Source source = Source::None;
    Duration position{};
    // The audio server holds the sound silent (a call).
    bool interrupted = false;

    bool operator==(const PlayerView &) const = default;
};

struct State {
    struct Session {
        SessionConfig config;
        std::optional<CustomRecording> recording;
        SessionPlan plan;
    };

    Stage stage = Stage::Idle;
    // The accepted session; kept once it has completed, until a stop or the next start.
    std::optional<Session> session;
    // The plan's step being played, or tried again after a failure.
    qsizetype stepIndex = -1;
    PlaybackPhase phase = PlaybackPhase::Idle;
    qint64 currentCycle = 0;
    qint64 totalCycles = 0;
    Duration cycleDuration{};
    Duration totalDuration{};
    // The length of the current step's own audio, as the player reported it.
    Duration stepLength{};
    // What the published position does in the step that sounds.
    SessionStep::Position positionRule = SessionStep::Position::NotUpdated;
    // The failure shown until the step sounds again (also while it is retried).
    std::optional<QString> failure;
    // Bumped by every accepted start and every stop: tells sessions apart.
    quint64 generation = 0;
    // The load whose result the session waits for; older results are stale.
    quint64 load = 0;
    // The current source has been ready since it was loaded: its completion is the step's end.
    bool sourceSeen = false;
    SoundMix mix;
    // The current step's own volume and channel, to apply a new mix to it.
    std::optional<std::pair<double, SoundMix::Channel>> stepVolume;
    // On the monotonic clock: position updates closer together are dropped.
    qint64 lastPositionUpdateMs = 0;
    PlaybackState lastPublished;
    PlayerView player;

    bool running() const { return stage != Stage::Idle && stage != Stage::Complete; }
    bool loading() const
    {
        return stage == Stage::Loading || stage == Stage::LoadingPaused || stage == Stage::LoadingCallPaused;
    }
};

// Events: the user's commands, the player's reports, and the mix.
namespace ev {
struct Start {
    SessionConfig config;
    std::optional<CustomRecording> recording;
};
struct Pause {};
struct Resume {};
struct Stop {};
// The load `load` finished: the source is ready.
struct Loaded {
    quint64 load = 0;
    std::optional<Duration> duration;
};
// The load `load` failed, or its file was gone before it could start.
struct SourceError {
    quint64 load = 0;
    QString error;
    bool missingFile = false;
};
// The player played its source to the end.
struct StepDone {};
// The player reports a failure outside a load: its output lost or failing to
// start, a damaged stretch of the source.
struct ServerLost {
    QString error;
};
// The player's own state changed (an echo of a command, or the output coming
// back and playing again).
struct PlayerChanged {
    bool playing = false;
    PlayerView::Source source = PlayerView::Source::None;
};
struct CallBegins {};
struct CallEnds {};
struct MixChange {
    SoundMix mix;
};
// The heard position moved, at `nowMs` on the monotonic clock.
struct Position {
    Duration position{};
    qint64 nowMs = 0;
};
} // namespace ev

using Event = std::variant<ev::Start, ev::Pause, ev::Resume, ev::Stop, ev::Loaded, ev::SourceError, ev::StepDone,
                           ev::ServerLost, ev::PlayerChanged, ev::CallBegins, ev::CallEnds, ev::MixChange, ev::Position>;

// Commands for the driver, carried out in order.
namespace cmd {
// Load the source on the player; answered by Loaded or SourceError with `load`.
// A file that must exist and does not is answered by SourceError{missingFile}
// without loading.
struct Load {
    QString source;
    quint64 load = 0;
    bool mustExist = false;
};
struct Play {};
struct Pause {};
struct Stop {};
struct SetVolume {
    double volume = 1.0;
};
struct SetMediaName {
    QString name;
};
// Publish the state, after the current call has returned. A refused start is
// shown, but is no part of the running session's record.
struct Publish {
    PlaybackState state;
    bool sessionState = true;
};
// A start was accepted: announced in order with the published states.
struct AnnounceStart {
    SessionConfig config;
    std::optional<CustomRecording> recording;
};
// The step that sounds, for whoever shows it outside the app.
struct ShowStep {
    PlaybackState state;
    StepAudio audio;
};
// No step to show: stopped, completed, or held before its first step sounded.
struct ClearStep {
    bool completed = false;
};
struct Log {
    enum class Level { Debug, Info, Warning };
    Level level = Level::Info;
    QString text;
};
} // namespace cmd

using Command = std::variant<cmd::Load, cmd::Play, cmd::Pause, cmd::Stop, cmd::SetVolume, cmd::SetMediaName,
                             cmd::Publish, cmd::AnnounceStart, cmd::ShowStep, cmd::ClearStep, cmd::Log>;

struct Transition {
    State state;
    QList<Command> commands;
};

// The one rule of the session player.
Transition step(State state, const Event &event);

} // namespace vestrana::engine
