/*
 * Implements the player on a PlaybackEngine that decodes and drives the output on its own thread,
 * while the player state stays on this thread so queries are answered at once. load() opens a
 * DecoderSource here and hands it to the engine under a new generation number. The engine's
 * reports come back as posted jobs to finishLoad and the on* handlers, and each handler ignores
 * reports whose generation is no longer current. The pending load's callback runs at most once,
 * either from finishLoad or, with a failure, from interruptPendingLoad when a newer load or a stop
 * replaces it. Volume, media name and background mode are stored so that an engine created later
 * receives them.
 */
#include "audio/backend/pulse_audio_player.h"

#include "audio/backend/audio_decoder.h"
#include "audio/backend/playback_engine.h"
#include "core/worker_thread.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlayer, "PulseAudioPlayer", QtInfoMsg)

namespace vestrana {

using namespace std::chrono;

namespace {

// The decoder read straight into the pipeline's frames.
class DecoderSource final : public SampleSource
{
public:
    // Asks the decoder for the pipeline's own rate, channel count and float samples, so its bytes
    // go straight into pipeline frames.
    bool open(const QString &source)
    {
        QAudioFormat format;
        format.setSampleRate(PlaybackPipeline::sampleRate);
        format.setChannelCount(PlaybackPipeline::channelCount);
        format.setSampleFormat(QAudioFormat::Float);
        return m_decoder.open(source, format);
    }
    QString openError() const { return m_decoder.errorString(); }
    std::optional<microseconds> declaredDuration() const { return m_decoder.declaredDuration(); }

    qint64 read(float *out, qint64 frames) override
    {
        constexpr qint64 frameBytes = PlaybackPipeline::channelCount * qint64(sizeof(float));
        // Each stereo float frame is 8 bytes, so 512 frames ask for 4096 bytes; integer division
        // drops any partial trailing frame.
        return m_decoder.read(reinterpret_cast<char *>(out), frames * frameBytes) / frameBytes;
    }
    // Empty unless the decoder recorded an error, so a plain end of input is no failure.
    QString error() const override { return m_decoder.hasError() ? m_decoder.errorString() : QString(); }

private:
    AudioDecoder m_decoder;
};

} // namespace

PulseAudioPlayer::PulseAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
{
}

PulseAudioPlayer::~PulseAudioPlayer()
{
    // The pending callback is dropped without being called; the engine goes next, and only then
    // are this object's queued calls removed, so none runs on a destroyed player.
    m_pending = {};
    m_engine.reset(); // stops the audio thread
    QCoreApplication::removePostedEvents(this);
}

PlaybackEngine &PulseAudioPlayer::engine()
{
    // The audio server is first contacted on the first load, not at start-up.
    if (!m_engine) {
        PlaybackEngine::Events events;
        // Each report is handed to this thread; `this` as the context drops
        // the ones still queued when the player goes.
        const auto report = [this](auto job) {
            thread_handoff::post(this, &m_reports, std::move(job));
        };
        events.loaded = [this, report](quint64 generation, const QString &error) {
            report([this, generation, error] { finishLoad(generation, error); });
        };
        events.position = [this, report](quint64 generation, microseconds position) {
            report([this, generation, position] { onPosition(generation, position); });
        };
        events.completed = [this, report](quint64 generation, microseconds length) {
            report([this, generation, length] { onCompleted(generation, length); });
        };
        events.failed = [this, report](quint64 generation, const QString &error, microseconds position) {
            report([this, generation, error, position] { onFailed(generation, error, position); });
        };
        events.sourceFailed = [this, report](quint64 generation, const QString &error) {
            report([this, generation, error] { onSourceFailed(generation, error); });
        };
        events.interrupted = [this, report](bool interrupted) {
            report([this, interrupted] { emit interruptionChanged(interrupted); });
        };
        m_engine = std::make_unique<PlaybackEngine>(std::move(events));
        // Settings made before the first load reach the new engine.
        m_engine->setVolume(m_volume);
        m_engine->setMediaName(m_mediaName);
        m_engine->setDeepBuffer(m_background);
    }
    return *m_engine;
}

void PulseAudioPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PulseAudioPlayer::load(const QString &source, LoadDone done)
{
    interruptPendingLoad();
    // The new generation makes every report still in flight for the previous source stale.
    const quint64 generation = ++m_generation;
    m_heldPosition = 0us;
    m_duration.reset();
    // Not playing while loading: play() during the load only sets the flag, and finishLoad starts
    // playback if it is still set.
    setState({false, ProcessingState::Loading});

    auto decoder = std::make_unique<DecoderSource>();
    LoadResult result;
    if (decoder->open(source)) {
        result.duration = decoder->declaredDuration();
        // The declared duration waits with the pending load and becomes the duration only when the
        // engine confirms.
        m_pending = {generation, source, std::move(done), result};
        engine().load(generation, std::move(decoder)); // reports back through finishLoad
        return;
    }
    result.error = decoder->openError();
    m_pending = {generation, source, std::move(done), result};
    engine().load(generation, nullptr); // the previous source stops all the same
    // A failure takes the same queued path as a success, so done never runs inside load().
    QMetaObject::invokeMethod(
        this, [this, generation] { finishLoad(generation, {}); }, Qt::QueuedConnection);
}

void PulseAudioPlayer::finishLoad(quint64 generation, const QString &outputError)
{
    // Ignores a stale generation and a load already finished or interrupted, which also absorbs a
    // second report for the same load.
    if (m_pending.generation != generation || !m_pending.done)
        return;
    // Taken out and cleared before any signal or callback, so a handler that calls load() again
    // starts from an empty pending load.
    PendingLoad pending = std::move(m_pending);
    m_pending = {};
    if (!outputError.isEmpty()) {
        qCWarning(lcPlayer).noquote() << "No audio output:" << outputError;
        // A failed output turns even a good decoder open into a failed load without a duration.
        pending.result = {std::nullopt, QStringLiteral("Failed to load %1: no audio output device").arg(pending.source)};
    }

    if (pending.result.ok()) {
        m_duration = pending.result.duration;
        setState({m_state.playing, ProcessingState::Ready});
        // Playback begins only if play() was called during the load.
        if (m_state.playing)
            engine().play(generation);
    } else {
        engine().stop();
        setState({false, ProcessingState::Idle});
        emit errorOccurred(pending.result.error);
    }
    // Called after the state and error signals, so the callback sees the final state.
    pending.done(pending.result);
}

void PulseAudioPlayer::interruptPendingLoad()
{
    if (!m_pending.done)
        return;
    LoadDone done = std::move(m_pending.done);
    m_pending = {};
    // Called later through the event queue, not inside load() or stop(); posted with this as
    // context, it is among the calls the destructor removes.
    QMetaObject::invokeMethod(
        this, [done] { done({std::nullopt, QStringLiteral("Loading interrupted")}); }, Qt::QueuedConnection);
}

void PulseAudioPlayer::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    // Kept even without an engine; engine() passes it on when it creates one.
    m_volume = std::clamp(volume, 0.0, 3.0);
    if (m_engine)
        m_engine->setVolume(m_volume);
}

void PulseAudioPlayer::setMediaName(const QString &name)
{
    m_mediaName = name;
    if (m_engine)
        m_engine->setMediaName(name);
}

void PulseAudioPlayer::setBackground(bool background)
{
    m_background = background;
    if (m_engine)
        m_engine->setDeepBuffer(background);
}

void PulseAudioPlayer::play()
{
    const ProcessingState processing = m_state.processingState;
    // Idle or completed means no sound is ready: a new load is needed.
    if (m_state.playing || processing == ProcessingState::Idle || processing == ProcessingState::Completed)
        return;
    setState({true, processing});
    if (processing == ProcessingState::Ready)
        engine().play(m_generation); // a source still loading starts once it is ready
}

void PulseAudioPlayer::pause()
{
    if (!m_state.playing)
        return;
    // Only a sounding source has a position to hold; during a load this just clears the flag so
    // finishLoad does not start it.
    if (m_state.processingState == ProcessingState::Ready)
        m_heldPosition = engine().pause();
    setState({false, m_state.processingState});
}

void PulseAudioPlayer::stop()
{
    interruptPendingLoad();
    // Reports still queued from the stopped source become stale.
    ++m_generation;
    // No engine is created just to stop.
    if (m_engine)
        m_engine->stop();
    m_heldPosition = 0us;
    m_duration.reset();
    setState({false, ProcessingState::Idle});
}

microseconds PulseAudioPlayer::position() const
{
    // Live only while the current source sounds; otherwise the position held by pause, completion
    // or failure, or zero after load and stop.
    if (m_engine && m_state.playing && m_state.processingState == ProcessingState::Ready)
        return m_engine->position(m_generation);
    return m_heldPosition;
}

void PulseAudioPlayer::onPosition(quint64 generation, microseconds position)
{
    // One sent just before the player went out of sight is not passed on either.
    if (generation == m_generation && !m_background && m_state.playing && m_state.processingState == ProcessingState::Ready)
        emit positionChanged(position);
}

void PulseAudioPlayer::onCompleted(quint64 generation, microseconds length)
{
    // Also when paused just as the end was heard: nothing is left to play.
    if (generation != m_generation || m_state.processingState != ProcessingState::Ready)
        return;
    // Holding the length keeps position() at the end after playing stops.
    m_heldPosition = length;
    emit positionChanged(length);
    setState({false, ProcessingState::Completed});
}

void PulseAudioPlayer::onFailed(quint64 generation, const QString &error, microseconds position)
{
    // Only a sounding source can fail here; a paused or loading player already holds its position.
    if (generation != m_generation || !m_state.playing || m_state.processingState != ProcessingState::Ready)
        return;
    const QString message = QStringLiteral("Audio output failed: %1").arg(error);
    qCWarning(lcPlayer).noquote() << message;
    m_heldPosition = position;
    emit errorOccurred(message);
    // Stays Ready with the failed position held, so play() can resume from there.
    setState({false, ProcessingState::Ready});
}

void PulseAudioPlayer::onSourceFailed(quint64 generation, const QString &error)
{
    // Reported without changing the state.
    if (generation == m_generation)
        emit errorOccurred(error);
}

} // namespace vestrana
