#include "ui/playback_state_holder.h"

#include "audio/blessing_audio_handler.h"

#include <QQmlEngine>

namespace vestrana {

void PlaybackStateHolder::publish(const PlaybackState &state)
{
    m_state = state;
    m_hasState = true;
    m_failed = false;
    emit stateChanged();
}

void PlaybackStateHolder::fail()
{
    m_failed = true;
    emit stateChanged();
}

} // namespace vestrana
