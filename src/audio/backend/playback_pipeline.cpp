/*
 * Feeds the output from one source at a time on a single running timeline of frames, with a
 * gliding gain and a peak limiter, and keeps enough of what it rendered to redo it. render() first
 * plays the replay queue that rewind() fills with frames a lost output never played, then reads
 * the source. Each rendered frame goes into m_history, while m_raw and m_gainStates keep, frame
 * for frame beside it, the samples before gain and the gain and envelope before each frame.
 * renderAgain() restores that state at an earlier frame and processes the raw frames again at the
 * current volume.
 */
#include "audio/backend/playback_pipeline.h"

#include <algorithm>
#include <cmath>

namespace vestrana {

namespace {

// Once peaks stop, the limiter envelope falls by a factor of e over this many seconds.
constexpr double limiterReleaseSeconds = 0.2;
// More than an output ever holds unheard (its buffer, two seconds at most,
// plus the device's).
constexpr qint64 historyFrames = 3 * PlaybackPipeline::sampleRate;

} // namespace

PlaybackPipeline::PlaybackPipeline() = default;
PlaybackPipeline::~PlaybackPipeline() = default;

void PlaybackPipeline::setSource(std::unique_ptr<SampleSource> source)
{
    m_source = std::move(source);
    // Both stay -1 until render() first reads the new source, which then begins at that render's
    // m_written.
    m_sourceStart = -1;
    m_sourceEnd = -1;
    m_sourceError.clear();
    m_limiterEnvelope = 0.0f;
    // A new sound starts at the volume set for it, not gliding from the last one's.
    m_gain = m_targetGain;
    m_rampLeft = 0;
}

void PlaybackPipeline::clearSource()
{
    setSource(nullptr);
}

void PlaybackPipeline::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    m_targetGain = float(std::clamp(volume, 0.0, 3.0));
    // No frame of a source has been rendered yet, so nothing audible glides and the gain jumps to
    // the target.
    if (m_sourceStart < 0) {
        m_gain = m_targetGain;
        m_rampLeft = 0;
    } else {
        startRamp();
    }
}

void PlaybackPipeline::startRamp()
{
    // Spreads the change over rampFrames (882) frames: from 1.0 to 0.5 the step is about -0.00057
    // per frame.
    m_gainStep = (m_targetGain - m_gain) / float(rampFrames);
    m_rampLeft = m_targetGain == m_gain ? 0 : rampFrames;
}

qint64 PlaybackPipeline::renderAgain(qint64 from, std::vector<float> &out)
{
    out.clear();
    if (m_sourceStart < 0)
        return m_written;
    // Not before the caller's frame, the floor, the current source's start or the oldest frame in
    // history: from 1000, floor 0, start 500 and history start 200 give 1000, which is index 800.
    const qint64 first = std::max({from, m_renderAgainFloor, m_sourceStart, m_historyStart});
    if (first >= m_written)
        return m_written;
    const size_t index = size_t(first - m_historyStart);
    // Gain and envelope resume as they were before that frame, then glide to the current target,
    // so the redone sound joins what was already played.
    const GainState state = m_gainStates[index];
    m_gain = state.gain;
    m_limiterEnvelope = state.envelope;
    startRamp();
    out.assign(m_raw.begin() + qint64(index) * channelCount, m_raw.end());
    process(out.data(), m_written - first, m_gainStates.data() + index);
    // History now holds the reprocessed frames, so a later rewind replays what the output is given
    // now.
    std::copy(out.begin(), out.end(), m_history.begin() + qint64(index) * channelCount);
    return first;
}

qint64 PlaybackPipeline::sourceFrames() const
{
    if (m_sourceStart < 0)
        return 0;
    // While decoding goes on, the length is what has been rendered so far.
    return (m_sourceEnd >= 0 ? m_sourceEnd : m_written) - m_sourceStart;
}

qint64 PlaybackPipeline::sourcePosition(qint64 heard) const
{
    if (m_sourceStart < 0)
        return 0;
    // Heard frames of the previous source's tail count as 0: with start 1000 and heard 900 the
    // position is 0.
    return std::clamp(heard - m_sourceStart, qint64(0), sourceFrames());
}

QString PlaybackPipeline::takeSourceError()
{
    return std::exchange(m_sourceError, QString());
}

qint64 PlaybackPipeline::render(float *out, qint64 maxFrames)
{
    qint64 done = 0;
    if (m_replayPos < m_replay.size()) {
        const qint64 n = std::min<qint64>(maxFrames, qint64(m_replay.size() - m_replayPos) / channelCount);
        std::copy_n(m_replay.data() + m_replayPos, n * channelCount, out);
        m_replayPos += size_t(n) * channelCount;
        if (m_replayPos >= m_replay.size()) {
            m_replay.clear();
            m_replayPos = 0;
        }
        // Replayed frames are already processed; the unity gain states only keep m_raw and
        // m_gainStates aligned with m_history, and the floor keeps renderAgain() away from them.
        m_raw.insert(m_raw.end(), out, out + n * channelCount);
        m_gainStates.insert(m_gainStates.end(), size_t(n), GainState{1.0f, 0.0f});
        remember(out, n);
        m_renderAgainFloor = m_written;
        done += n;
    }

    if (m_playing && m_source && m_sourceEnd < 0 && done < maxFrames) {
        if (m_sourceStart < 0)
            m_sourceStart = m_written;
        const qint64 wanted = maxFrames - done;
        float *at = out + done * channelCount;
        // The source's count is clamped so a negative or oversized return cannot corrupt the
        // timeline counters.
        const qint64 got = std::clamp<qint64>(m_source->read(at, wanted), 0, wanted);
        applyGain(at, got);
        remember(at, got);
        done += got;
        // A short read marks the end; the error is empty when the source simply ended.
        if (got < wanted) {
            m_sourceEnd = m_written;
            m_sourceError = m_source->error();
        }
    }
    return done;
}

void PlaybackPipeline::rewind(qint64 heard, bool keepUnheard)
{
    // A heard frame older than the history loses what lies between it and m_historyStart.
    const qint64 from = std::clamp(heard, m_historyStart, m_written);
    const auto kept = m_history.begin() + (from - m_historyStart) * channelCount;
    std::vector<float> pending;
    if (keepUnheard) {
        pending.assign(kept, m_history.end());
        pending.insert(pending.end(), m_replay.begin() + qint64(m_replayPos), m_replay.end());
    }
    m_replay = std::move(pending);
    m_replayPos = 0;
    // With keepUnheard the replay renders the cut frames again and brings m_written back to where
    // it was.
    m_history.erase(kept, m_history.end());
    m_raw.resize(m_history.size());
    m_gainStates.resize(m_history.size() / channelCount);
    m_written = from;
    m_renderAgainFloor = std::max(m_renderAgainFloor, from);
    // A source cut off before its end no longer ends where it was decoded to.
    if (!keepUnheard && m_sourceEnd > m_written)
        m_sourceEnd = m_written;
}

void PlaybackPipeline::applyGain(float *samples, qint64 frames)
{
    const size_t at = m_gainStates.size();
    m_raw.insert(m_raw.end(), samples, samples + frames * channelCount);
    m_gainStates.resize(at + size_t(frames));
    process(samples, frames, m_gainStates.data() + at);
}

void PlaybackPipeline::process(float *samples, qint64 frames, GainState *states)
{
    // Decay per frame: with no new peaks, the envelope falls by a factor of e after 8820 frames.
    static const float release = float(std::exp(-1.0 / (limiterReleaseSeconds * sampleRate)));
    float gain = m_gain;
    float envelope = m_limiterEnvelope;
    for (qint64 f = 0; f < frames; ++f) {
        // The state before the frame, where renderAgain() can restart.
        states[f] = {gain, envelope};
        float *frame = samples + f * channelCount;
        float peak = 0.0f;
        for (int c = 0; c < channelCount; ++c) {
            frame[c] *= gain;
            peak = std::max(peak, std::abs(frame[c]));
        }
        envelope = std::max(peak, envelope * release);
        if (envelope > limiterCeiling) {
            // Gain 2 on a 0.7 sample gives 1.4; the envelope becomes 1.4 and the frame is scaled
            // by 0.98/1.4 = 0.7, back to 0.98.
            const float reduction = limiterCeiling / envelope;
            for (int c = 0; c < channelCount; ++c)
                frame[c] *= reduction;
        }
        if (m_rampLeft > 0)
            gain = --m_rampLeft == 0 ? m_targetGain : gain + m_gainStep;
    }
    m_gain = gain;
    m_limiterEnvelope = envelope;
}

void PlaybackPipeline::remember(const float *samples, qint64 frames)
{
    if (frames <= 0)
        return;
    m_history.insert(m_history.end(), samples, samples + frames * channelCount);
    m_written += frames;
    trimHistory();
}

void PlaybackPipeline::trimHistory()
{
    // Trimmed now and then rather than at every render: each trim moves what is kept.
    if (qint64(m_history.size()) <= (historyFrames + historyFrames / 2) * channelCount)
        return;
    const qint64 drop = qint64(m_history.size()) / channelCount - historyFrames;
    m_history.erase(m_history.begin(), m_history.begin() + drop * channelCount);
    m_raw.erase(m_raw.begin(), m_raw.begin() + drop * channelCount);
    m_gainStates.erase(m_gainStates.begin(), m_gainStates.begin() + drop);
    m_historyStart += drop;
}

} // namespace vestrana
