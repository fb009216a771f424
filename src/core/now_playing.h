#pragma once

#include "core/custom_recording.h"
#include "core/media_item.h"
#include "core/playback_state.h"
#include "core/session_config.h"

#include <chrono>
#include <optional>

namespace vestrana {

// The name of the built-in formula a configuration speaks, for its gender
// (a short name may break over two lines); nothing without a formula, for a
// recording id, or for an id the catalogue no longer has.
std::optional<QString> configuredFormulaName(const SessionConfig &config);

// What sounds in a state of a session of this configuration; `recording`
// replaces the formula when the session has one. Nothing runs in `idle`.
NowPlaying nowPlaying(const PlaybackState &state, const SessionConfig &config,
                      const std::optional<CustomRecording> &recording);

// The audio of the step behind a published state, which the desktop's entry
// follows: `session` tells sessions apart; `length` and `position` are the
// step's own audio, the gong's too, which the screens hold at the full cycle.
struct StepAudio {
    quint64 session = 0;
    std::chrono::microseconds length{};
    std::chrono::microseconds position{};

    bool operator==(const StepAudio &) const = default;
};

// The desktop's entry for one step: the cycle and phase tell the steps of one
// session apart, so a step played again after a failure keeps its id.
MediaItem nowPlayingItem(const PlaybackState &state, const StepAudio &audio);

// The desktop's commands and position for a state.
MediaPlaybackState nowPlayingPlayback(const PlaybackState &state, const StepAudio &audio);

} // namespace vestrana
