/*
 * Holds volume, media name and background until the first load. The load then builds the real
 * player, hands it those values, forwards its four signals and passes each later call straight
 * through. Until then the queries answer as an empty player.
 */
#include "audio/deferred_audio_player.h"

#include <algorithm>
#include <cmath>

namespace vestrana {

DeferredAudioPlayer::DeferredAudioPlayer(Factory factory, QObject *parent)
    : AudioPlayer(parent)
    , m_factory(std::move(factory))
{
}

DeferredAudioPlayer::~DeferredAudioPlayer() = default;

void DeferredAudioPlayer::load(const QString &source, LoadDone done)
{
    // The stored settings are applied before the first load is passed on, so that load already
    // plays with them.
    if (!m_real) {
        m_real = m_factory();
        m_real->setVolume(m_volume);
        m_real->setMediaName(m_mediaName);
        m_real->setBackground(m_background);
        connect(m_real.get(), &AudioPlayer::positionChanged, this, &AudioPlayer::positionChanged);
        connect(m_real.get(), &AudioPlayer::stateChanged, this, &AudioPlayer::stateChanged);
        connect(m_real.get(), &AudioPlayer::errorOccurred, this, &AudioPlayer::errorOccurred);
        connect(m_real.get(), &AudioPlayer::interruptionChanged, this, &AudioPlayer::interruptionChanged);
    }
    m_real->load(source, std::move(done));
}

void DeferredAudioPlayer::setVolume(double volume)
{
    // Before creation, a non-finite volume is ignored and any other is clamped to 0–3: 5.0 is
    // stored as 3.0, and -1 as 0. After creation the value goes to the real player unchanged.
    if (m_real)
        m_real->setVolume(volume);
    else if (std::isfinite(volume))
        m_volume = std::clamp(volume, 0.0, 3.0);
}

void DeferredAudioPlayer::setMediaName(const QString &name)
{
    if (m_real)
        m_real->setMediaName(name);
    else
        m_mediaName = name;
}

void DeferredAudioPlayer::setBackground(bool background)
{
    if (m_real)
        m_real->setBackground(background);
    else
        m_background = background;
}

// Before the first load nothing is loaded, so these do what an idle player does: nothing.
void DeferredAudioPlayer::play()
{
    if (m_real)
        m_real->play();
}

void DeferredAudioPlayer::pause()
{
    if (m_real)
        m_real->pause();
}

void DeferredAudioPlayer::stop()
{
    if (m_real)
        m_real->stop();
}

// Before the first load: a default State, zero position and no duration.
AudioPlayer::State DeferredAudioPlayer::state() const
{
    return m_real ? m_real->state() : State{};
}

std::chrono::microseconds DeferredAudioPlayer::position() const
{
    return m_real ? m_real->position() : std::chrono::microseconds{};
}

std::optional<std::chrono::microseconds> DeferredAudioPlayer::duration() const
{
    return m_real ? m_real->duration() : std::nullopt;
}

double DeferredAudioPlayer::volume() const
{
    // Before creation this reports the clamped value kept by setVolume.
    return m_real ? m_real->volume() : m_volume;
}

} // namespace vestrana
