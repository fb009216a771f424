#pragma once

namespace vestrana {

class BlessingAudioHandler;
class NowPlayingPublisher;
class RootScope;
class SoundMixNotifier;

// Every connection between the root scope's entries, made once, here: the
// entries only make their values, and reading one connects nothing. Start-up
// calls it before the window loads (and then joins the window to the parts);
// tests that build a whole root scope call it as start-up does.
void connectParts(RootScope &root);

// The player follows the mix from now on.
void connectSoundMix(BlessingAudioHandler *handler, SoundMixNotifier *mix);
// The desktop shows the mix's overall volume, and its volume requests reach the mix.
void connectDesktopVolume(NowPlayingPublisher *publisher, SoundMixNotifier *mix);

} // namespace vestrana
