#include "fake_audio_player.h"

#include <QTimer>

using namespace std::chrono_literals;

namespace vestrana::test {

void FakeAudioPlayer::load(const QString &source, LoadDone done)
{
    loads.append(source);
    ++pendingLoads;
    m_position = 0us;
    setState({m_state.playing, ProcessingState::Loading});
    auto finish = [this, source, done] {
        --pendingLoads;
        if (failingSources.contains(source)) {
            setState({m_state.playing, ProcessingState::Idle});
            done(std::nullopt, failingSources.value(source));
            return;
        }
        setState({m_state.playing, ProcessingState::Ready});
        done(lengths.value(source, std::chrono::microseconds(1s)), std::nullopt);
    };
    if (holdLoads)
        m_held.append(finish);
    else
        QTimer::singleShot(0, this, finish);
}

void FakeAudioPlayer::finishLoads()
{
    const auto held = std::exchange(m_held, {});
    for (const auto &f : held)
        f();
}

void FakeAudioPlayer::play()
{
    ++playCalls;
    setState({true, m_state.processingState});
}

void FakeAudioPlayer::pause()
{
    setState({false, m_state.processingState});
}

void FakeAudioPlayer::stop()
{
    m_position = 0us;
    setState({false, ProcessingState::Idle});
}

void FakeAudioPlayer::complete()
{
    setState({m_state.playing, ProcessingState::Completed});
}

void FakeAudioPlayer::emitPosition(std::chrono::microseconds p)
{
    m_position = p;
    emit positionChanged(p);
}

void FakeAudioPlayer::setState(PlayerState s)
{
    m_state = s;
    emit stateChanged(s);
}

} // namespace vestrana::test
