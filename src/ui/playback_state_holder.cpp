#include "ui/playback_state_holder.h"

#include "audio/blessing_audio_handler.h"

#include <QQmlEngine>
#include <utility>

namespace vestrana {

void PlaybackStateHolder::publish(const PlaybackState &state)
{
    // Nothing redraws for it, and every binding to the state would wake for it.
    PlaybackState moved = m_state;
    moved.position = state.position;
    const bool onlyMoves = !m_windowShown && hasState() && moved == state;
    m_state = state;
    m_hasState = true;
    m_held = onlyMoves;
    if (!onlyMoves)
        emit stateChanged();
}

void PlaybackStateHolder::setWindowShown(bool shown)
{
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    emit windowShownChanged();
    if (shown && std::exchange(m_held, false))
        emit stateChanged();
}

} // namespace vestrana
