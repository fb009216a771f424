#pragma once

#include "providers/provider_container.h"

namespace vestrana {

class BlessingAudioHandler;
class PlaybackControls;
class SoundMixNotifier;

// The single session player; start-up overrides it with the instance it registered.
extern const Provider<BlessingAudioHandler> audioHandlerProvider;
extern const Provider<PlaybackControls> playbackControlsProvider;

// The player follows the mix from now on, and the desktop's volume requests
// reach the mix.
void connectSoundMix(BlessingAudioHandler *handler, SoundMixNotifier *mix);

} // namespace vestrana
