/*
 * Feeds an output from one source at a time on a running frame count, the timeline, and keeps a
 * bounded copy of recent frames so that frames an output never played can be rendered again.
 * render first drains the replay buffer that rewind filled, then reads the source through gain and
 * limiter; remember records every rendered frame and advances the timeline. setSource clears the
 * source's start and end marks, which render then sets and rewind may pull back.
 */
#include "media/playback_pipeline.h"

#include <algorithm>
#include <cmath>

namespace vestrana {

namespace {

constexpr double limiterReleaseSeconds = 0.2;
// More than an output ever holds unheard (its buffer plus the device's).
constexpr qint64 historyFrames = PlaybackPipeline::sampleRate;

} // namespace

PlaybackPipeline::PlaybackPipeline() = default;
PlaybackPipeline::~PlaybackPipeline() = default;

void PlaybackPipeline::setSource(std::unique_ptr<SampleSource> source)
{
    m_source = std::move(source);
    // -1 means not yet rendered; render sets the start to the timeline position of the first read,
    // so a new source begins right where the timeline stands.
    m_sourceStart = -1;
    m_sourceEnd = -1;
    m_sourceError.clear();
    // A fresh envelope keeps the previous source's last peaks from quieting the new one's start.
    m_limiterEnvelope = 0.0f;
}

void PlaybackPipeline::clearSource()
{
    setSource(nullptr);
}

void PlaybackPipeline::setVolume(double volume)
{
    // Non-finite volumes are ignored and leave the gain unchanged.
    if (std::isfinite(volume))
        m_gain = float(std::clamp(volume, 0.0, 3.0));
}

qint64 PlaybackPipeline::sourceFrames() const
{
    if (m_sourceStart < 0)
        return 0;
    return (m_sourceEnd >= 0 ? m_sourceEnd : m_written) - m_sourceStart;
}

qint64 PlaybackPipeline::sourcePosition(qint64 heard) const
{
    if (m_sourceStart < 0)
        return 0;
    // Before the source's start this gives 0, past its end its length: start 1000, end 5000, heard
    // 6000 gives 4000.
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
        // Replayed frames already passed through gain and limiter, so they are copied as they are.
        const qint64 n = std::min<qint64>(maxFrames, qint64(m_replay.size() - m_replayPos) / channelCount);
        std::copy_n(m_replay.data() + m_replayPos, n * channelCount, out);
        m_replayPos += size_t(n) * channelCount;
        if (m_replayPos >= m_replay.size()) {
            m_replay.clear();
            m_replayPos = 0;
        }
        // Replayed frames go into the history again and move the timeline forward once more.
        remember(out, n);
        done += n;
    }

    // The source is read only to fill what replay left, only while playing, and never after its
    // end has been marked.
    if (m_playing && m_source && m_sourceEnd < 0 && done < maxFrames) {
        if (m_sourceStart < 0)
            m_sourceStart = m_written;
        const qint64 wanted = maxFrames - done;
        float *at = out + done * channelCount;
        // The read is clamped to 0 through wanted, so any short read, even a negative one, marks
        // the end at the current timeline position.
        const qint64 got = std::clamp<qint64>(m_source->read(at, wanted), 0, wanted);
        applyGain(at, got);
        remember(at, got);
        done += got;
        if (got < wanted) {
            m_sourceEnd = m_written;
            m_sourceError = m_source->error();
        }
    }
    return done;
}

void PlaybackPipeline::rewind(qint64 heard, bool keepUnheard)
{
    // heard is clamped to the held history: with history from 10000 to written 54100 and heard
    // 50000, frames 50000 to 54100 are the unheard tail.
    const qint64 from = std::clamp(heard, m_historyStart, m_written);
    const auto kept = m_history.begin() + (from - m_historyStart) * channelCount;
    std::vector<float> pending;
    if (keepUnheard) {
        pending.assign(kept, m_history.end());
        // The unheard tail goes ahead of any replay not yet rendered, so the order of sound is
        // kept.
        pending.insert(pending.end(), m_replay.begin() + qint64(m_replayPos), m_replay.end());
    }
    m_replay = std::move(pending);
    m_replayPos = 0;
    m_history.erase(kept, m_history.end());
    // The timeline moves back to the cut point; rendering the replay moves it forward again.
    m_written = from;
    // A source cut off before its end no longer ends where it was decoded to.
    if (!keepUnheard && m_sourceEnd > m_written)
        m_sourceEnd = m_written;
}

void PlaybackPipeline::applyGain(float *samples, qint64 frames)
{
    // The envelope falls by a factor of e every 0.2 s, which is 8820 frames at 44100 Hz.
    static const float release = float(std::exp(-1.0 / (limiterReleaseSeconds * sampleRate)));
    const float gain = m_gain;
    float envelope = m_limiterEnvelope;
    for (qint64 f = 0; f < frames; ++f) {
        float *frame = samples + f * channelCount;
        float peak = 0.0f;
        for (int c = 0; c < channelCount; ++c) {
            frame[c] *= gain;
            peak = std::max(peak, std::abs(frame[c]));
        }
        envelope = std::max(peak, envelope * release);
        if (envelope > limiterCeiling) {
            // With gain 2, a sample of 0.7 becomes 1.4; the reduction is 0.7, and the output peaks
            // at 0.98.
            const float reduction = limiterCeiling / envelope;
            for (int c = 0; c < channelCount; ++c)
                frame[c] *= reduction;
        }
    }
    m_limiterEnvelope = envelope;
}

void PlaybackPipeline::remember(const float *samples, qint64 frames)
{
    if (frames <= 0)
        return;
    m_history.insert(m_history.end(), samples, samples + frames * channelCount);
    m_written += frames;
    // The history is trimmed only after it exceeds two seconds of frames and then back to one
    // second, so the erase runs rarely.
    if (qint64(m_history.size()) > 2 * historyFrames * channelCount) {
        const qint64 drop = qint64(m_history.size()) - historyFrames * channelCount;
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        m_historyStart += drop / channelCount;
    }
}

} // namespace vestrana
