#include "audio/backend/playback_engine.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcEngine, "PlaybackEngine", QtInfoMsg)

namespace vestrana {

using namespace std::chrono;

namespace {

constexpr int rate = PlaybackPipeline::sampleRate;
// While a source streams, the server's buffer carries the sound and the
// output asks for data itself; the timer only reports positions. Once the
// source is decoded to its end, the timer sleeps until shortly before that
// end is due, then looks often for it to be heard, as the next source's
// start depends on it.
constexpr int streamingTickMs = 200;
constexpr int tailTickMs = 5;
constexpr int tailLeadMs = 60;
// While nobody watches: about two seconds queued, asked for a second at a
// time, so the audio thread wakes about once a second.
constexpr int deepBufferMs = 2000;
constexpr int deepRequestMs = 1000;
constexpr int shallowBufferMs = 300;
constexpr int shallowRequestMs = 100;
// A large fill goes out in pieces: the first is heard while the rest is decoded.
constexpr qint64 writeChunkFrames = rate / 4;
// Each report wakes the GUI thread and redraws what shows the position. A
// step's progress bar (200 px over at least 45 s) moves by less than a pixel
// in this time, and its clock shows whole seconds.
constexpr int positionIntervalMs = 200;
// What is about to be heard is left as it is when a volume change renders
// the queued sound again.
constexpr qint64 rewriteMarginFrames = rate / 100;
// An output with nothing to play is closed after this long.
constexpr int idleCloseMs = 1000;

microseconds durationOf(qint64 frames)
{
    return microseconds(frames * 1000000 / rate);
}

} // namespace

PlaybackEngine::PlaybackEngine(Events events)
    : m_events(std::move(events))
    , m_output(this)
{
}

PlaybackEngine::~PlaybackEngine() = default;

void PlaybackEngine::load(quint64 generation, std::unique_ptr<SampleSource> source)
{
    PulseOutput::Locker lock(m_output);
    // What is queued of a source heard to its end is only silence: the
    // stream runs on, and the next source follows it closely.
    if (m_pipeline.sourceStarted() && !m_completed)
        closeOutput(false);
    else if (!m_output.isOpen())
        m_pipeline.rewind(m_pipeline.written(), false); // forget what a lost output still owed
    m_pipeline.setSource(std::move(source));
    m_pipeline.setPlaying(false);
    m_playing = false;
    m_completed = false;
    m_generation = generation;
    {
        QMutexLocker snapshot(&m_snapshotMutex);
        m_snapshotGeneration = generation;
        m_snapshotPosition = 0us;
    }
    if (!m_pipeline.hasSource())
        return;
    if (m_output.isRunning()) {
        m_events.loaded(generation, {});
    } else {
        m_probeGeneration = generation;
        m_output.probe();
    }
}

void PlaybackEngine::play(quint64 generation)
{
    PulseOutput::Locker lock(m_output);
    if (generation != m_generation || !m_pipeline.hasSource() || m_completed)
        return;
    m_playing = true;
    m_pipeline.setPlaying(true);
    m_sinceIdle.invalidate();
    m_sincePosition.start();
    if (m_output.isRunning()) {
        m_output.setCorked(false);
        m_output.refreshTiming();
        fill();
        armTimer(0);
    } else if (!m_output.isOpen()) {
        m_streamBase = m_pipeline.written();
        m_lastHeard = m_streamBase;
        m_output.open();
    }
}

PlaybackEngine::microseconds PlaybackEngine::pause()
{
    PulseOutput::Locker lock(m_output);
    const qint64 at = heard();
    publishPosition(at);
    m_playing = false;
    m_pipeline.setPlaying(false);
    // Corked, the server keeps what it holds and plays it on resume.
    m_output.setCorked(true);
    m_output.stopTimer();
    m_timerArmed = false;
    return durationOf(m_pipeline.sourcePosition(at));
}

void PlaybackEngine::stop()
{
    PulseOutput::Locker lock(m_output);
    closeOutput(false);
    m_pipeline.clearSource();
    m_playing = false;
    m_completed = false;
}

void PlaybackEngine::setVolume(double volume)
{
    PulseOutput::Locker lock(m_output);
    m_pipeline.setVolume(volume);
    // The output holds up to its buffer's length unheard: render that again
    // at the new volume, so the change is heard at once, not after it.
    if (!m_output.isRunning())
        return;
    const qint64 first = m_pipeline.renderAgain(heard() + rewriteMarginFrames, m_buffer);
    m_output.rewrite(m_buffer.data(), m_pipeline.written() - first);
}

void PlaybackEngine::setDeepBuffer(bool deep)
{
    PulseOutput::Locker lock(m_output);
    if (deep == m_deep)
        return;
    m_deep = deep;
    qCDebug(lcEngine) << (deep ? "Deep buffering" : "Usual buffering");
    m_output.setBufferTarget(deep ? deepBufferMs : shallowBufferMs, deep ? deepRequestMs : shallowRequestMs);
    // Back in view: a position at once, then the usual reports. Out of view,
    // the tick that is armed finds nothing to report and is not renewed.
    if (!deep && m_playing && m_output.isRunning())
        armTimer(0);
}

void PlaybackEngine::setMediaName(const QString &name)
{
    PulseOutput::Locker lock(m_output);
    m_output.setMediaName(name.toUtf8());
}

PlaybackEngine::microseconds PlaybackEngine::position(quint64 generation) const
{
    QMutexLocker snapshot(&m_snapshotMutex);
    return generation == m_snapshotGeneration ? m_snapshotPosition : 0us;
}

qint64 PlaybackEngine::heard()
{
    if (m_output.isRunning())
        m_lastHeard = std::min(m_streamBase + m_output.heardFrames(), m_pipeline.written());
    return m_lastHeard;
}

void PlaybackEngine::publishPosition(qint64 heard)
{
    QMutexLocker snapshot(&m_snapshotMutex);
    m_snapshotGeneration = m_generation;
    m_snapshotPosition = durationOf(m_pipeline.sourcePosition(heard));
}

void PlaybackEngine::fill()
{
    if (!m_output.isRunning() || m_output.isCorked())
        return;
    qint64 room = m_output.writableFrames();
    while (room > 0) {
        const qint64 chunk = std::min(room, writeChunkFrames);
        m_buffer.resize(size_t(chunk) * PlaybackPipeline::channelCount);
        const qint64 frames = m_pipeline.render(m_buffer.data(), chunk);
        if (frames <= 0)
            break;
        m_output.write(m_buffer.data(), frames);
        room -= frames;
    }
    const QString error = m_pipeline.takeSourceError();
    if (!error.isEmpty())
        m_events.sourceFailed(m_generation, error);
}

void PlaybackEngine::closeOutput(bool keepUnheard)
{
    const qint64 at = heard();
    m_output.close();
    m_pipeline.rewind(at, keepUnheard);
    m_lastHeard = m_pipeline.written();
    endInterruption();
}

void PlaybackEngine::endInterruption()
{
    // The server's word on a stream that is gone never comes; a stream
    // opened during the call is looked at anew.
    if (std::exchange(m_interrupted, false))
        m_events.interrupted(false);
}

void PlaybackEngine::outputProbed(const QString &error)
{
    m_events.loaded(m_probeGeneration, error);
}

void PlaybackEngine::outputStarted()
{
    fill();
    armTimer(0);
}

void PlaybackEngine::outputWritable()
{
    fill();
    if (!m_deep || !m_output.isRunning())
        return;
    // No ticks while deep: the position is kept fresh here, and the end of
    // the source, once decoded, gets its timer.
    const qint64 at = heard();
    publishPosition(at);
    if (m_playing && !m_timerArmed && m_pipeline.sourceDecoded())
        scheduleTimer(at);
}

void PlaybackEngine::outputTimer()
{
    m_timerArmed = false;
    fill();
    if (!m_output.isRunning())
        return;
    const qint64 at = heard();
    publishPosition(at);

    if (m_playing && m_pipeline.sourceHeard(at)) {
        m_playing = false;
        m_completed = true;
        m_pipeline.setPlaying(false);
        m_sinceIdle.start();
        m_events.completed(m_generation, durationOf(m_pipeline.sourceFrames()));
    } else if (m_playing && !m_deep && m_sincePosition.elapsed() >= positionIntervalMs - 2) {
        m_sincePosition.start();
        m_events.position(m_generation, durationOf(m_pipeline.sourcePosition(at)));
    }

    if (!m_playing && m_sinceIdle.isValid() && m_sinceIdle.elapsed() > idleCloseMs) {
        qCDebug(lcEngine) << "Closing the idle audio output";
        m_sinceIdle.invalidate();
        closeOutput(false);
        return;
    }
    scheduleTimer(at);
}

void PlaybackEngine::scheduleTimer(qint64 at)
{
    int next = -1;
    if (!m_playing) {
        // Paused: nothing to do until play(). Completed: the idle close.
        if (m_sinceIdle.isValid())
            next = int(std::max<qint64>(1, idleCloseMs + 1 - m_sinceIdle.elapsed()));
    } else {
        if (!m_deep)
            next = streamingTickMs;
        if (m_pipeline.sourceDecoded()) {
            m_output.refreshTiming(); // the end is near: read the clock afresh
            const qint64 leftMs = (m_pipeline.sourceFrames() - m_pipeline.sourcePosition(at)) * 1000 / rate;
            const int untilEnd = int(std::max<qint64>(tailTickMs, leftMs - tailLeadMs));
            next = next < 0 ? untilEnd : std::min(next, untilEnd);
        }
    }
    if (next >= 0)
        armTimer(next);
}

void PlaybackEngine::armTimer(int ms)
{
    m_timerArmed = true;
    m_output.startTimer(ms);
}

void PlaybackEngine::outputFailed(const QString &error)
{
    // What was heard stays heard; the rest is played again on the next play().
    m_pipeline.rewind(m_lastHeard, true);
    m_lastHeard = m_pipeline.written();
    m_sinceIdle.invalidate();
    endInterruption();
    if (!m_playing) {
        qCWarning(lcEngine).noquote() << "Audio output lost while silent:" << error;
        return;
    }
    m_playing = false;
    m_pipeline.setPlaying(false);
    m_events.failed(m_generation, error, durationOf(m_pipeline.sourcePosition(m_lastHeard)));
}

void PlaybackEngine::outputInterrupted(bool interrupted)
{
    // The cork request and the look for a call at the stream's start may both tell of one call.
    if (std::exchange(m_interrupted, interrupted) != interrupted)
        m_events.interrupted(interrupted);
}

} // namespace vestrana
