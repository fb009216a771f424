/*
 * Scripts playback without sound: calls move a state made of a playing flag and a processing
 * stage, and stateChanged fires only on a real change. Loads finish on the next event-loop turn,
 * or wait in a held list for finishLoads(), with the set length or a failing source's error.
 */
#include "fake_audio_player.h"

#include <QTimer>
#include <utility>

using namespace std::chrono_literals;

namespace vestrana::test {

void FakeAudioPlayer::load(const QString &source, LoadDone done)
{
    loads.append(source);
    m_position = 0us;
    m_duration.reset();
    setState({false, ProcessingState::Loading});
    auto finish = [this, source, done] {
        // Failing sources are looked up when the load finishes, so a fault set while a load is
        // held still applies.
        if (failingSources.contains(source)) {
            setState({false, ProcessingState::Idle});
            emit errorOccurred(failingSources.value(source));
            done({.duration = std::nullopt, .error = failingSources.value(source)});
            return;
        }
        // A source missing from lengths gets 1 s; an entry holding nullopt leaves the duration
        // unknown.
        m_duration = lengths.value(source, std::chrono::microseconds(1s));
        // The playing flag is kept, so a play() made during loading carries on into Ready.
        setState({m_state.playing, ProcessingState::Ready});
        done({.duration = m_duration, .error = {}});
    };
    if (holdLoads)
        m_held.append(finish);
    else
        QTimer::singleShot(0, this, finish);
}

void FakeAudioPlayer::finishLoads()
{
    // Taking the list first means a load started from a finishing callback waits for the next
    // call.
    const auto held = std::exchange(m_held, {});
    for (const auto &f : held)
        f();
}

void FakeAudioPlayer::play()
{
    ++playCalls;
    if (m_state.processingState == ProcessingState::Idle || m_state.processingState == ProcessingState::Completed)
        return;
    setState({true, m_state.processingState});
    if (!playError.isEmpty()) {
        QTimer::singleShot(0, this, [this, error = playError] {
            if (m_state.playing)
                loseOutput(error);
        });
    }
}

void FakeAudioPlayer::loseOutput(const QString &error)
{
    emit errorOccurred(error);
    setState({false, m_state.processingState == ProcessingState::Idle ? ProcessingState::Idle : ProcessingState::Ready});
    endInterruption();
}

void FakeAudioPlayer::endInterruption()
{
    if (std::exchange(m_interrupted, false))
        emit interruptionChanged(false);
}

void FakeAudioPlayer::failDecoding(const QString &error)
{
    emit errorOccurred(error);
    complete();
}

void FakeAudioPlayer::pause()
{
    if (m_state.playing)
        setState({false, ProcessingState::Ready});
}

void FakeAudioPlayer::stop()
{
    m_position = 0us;
    if (m_state.processingState != ProcessingState::Idle)
        setState({false, ProcessingState::Idle});
    endInterruption();
}

void FakeAudioPlayer::complete()
{
    // Completion reports the full duration as the last position when it is known.
    if (m_duration)
        emitPosition(*m_duration);
    setState({false, ProcessingState::Completed});
}

void FakeAudioPlayer::emitPosition(std::chrono::microseconds p)
{
    m_position = p;
    emit positionChanged(p);
}

void FakeAudioPlayer::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

} // namespace vestrana::test
