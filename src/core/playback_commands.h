#pragma once

#include "core/playback_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// What the user may ask of the player in a state. The app's buttons, its keys
// and the desktop's media controls all read this, so none offers what another
// hides.
struct PlaybackCommands {
    Q_GADGET
    Q_PROPERTY(bool play MEMBER play CONSTANT)
    Q_PROPERTY(bool pause MEMBER pause CONSTANT)
    Q_PROPERTY(bool resume MEMBER resume CONSTANT)
    Q_PROPERTY(bool stop MEMBER stop CONSTANT)
    QML_VALUE_TYPE(playbackCommands)
public:
    bool play = false;   // start a session as it is set up (again, after the end)
    bool pause = false;
    bool resume = false; // also a new try after a failed step
    bool stop = false;   // end the session; after the end, back to the set-up

    bool operator==(const PlaybackCommands &) const = default;
};

PlaybackCommands playbackCommands(const PlaybackState &state);

} // namespace vestrana
