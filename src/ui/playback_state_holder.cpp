#include "ui/playback_state_holder.h"

#include "audio/blessing_audio_handler.h"

#include <QQmlEngine>

namespace vestrana {

void PlaybackStateHolder::publish(const PlaybackState &state)
{
    m_state = state;
    m_hasState = true;
    emit stateChanged();
}

} // namespace vestrana
