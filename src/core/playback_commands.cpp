#include "core/playback_commands.h"

namespace vestrana {

PlaybackCommands playbackCommands(const PlaybackState &state)
{
    switch (state.phase) {
    case PlaybackPhase::Idle:
        return {.play = true};
    case PlaybackPhase::Formula:
    case PlaybackPhase::Music:
    case PlaybackPhase::Bell:
    // The closing formula can still be stopped: a session ends when the user says so.
    case PlaybackPhase::ThanksgivingFormula:
        return {.pause = state.isPlaying, .resume = !state.isPlaying, .stop = true};
    case PlaybackPhase::Complete:
        // Back to the set-up ("Înapoi"), or the session as set up once more,
        // as from the set-up. Desktop controls send stop only where play is
        // offered too (no MPRIS property says "can stop").
        return {.play = true, .stop = true};
    }
    return {};
}

} // namespace vestrana
