#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace vestrana {

// Stereo float frames at the output rate, one source at a time.
class SampleSource
{
public:
    virtual ~SampleSource() = default;
    // Up to `frames` interleaved frames into `out`; fewer only at the end.
    virtual qint64 read(float *out, qint64 frames) = 0;
    // Why the source ended early; empty when it simply ended.
    virtual QString error() const = 0;
};

// What the output is fed: the current source with gain and limiter applied,
// laid on one timeline of frames that outlives single sources and outputs.
//
// "heard" is the timeline frame the output has played so far; the caller
// reads it from the output. Nothing follows a source's last frame until the
// next source is set: the output runs dry, and the next source's first frame
// directly follows the previous one's last on the timeline. No threads, no
// devices: the caller serialises access.
class PlaybackPipeline
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;
    // Peak limiter for gains above 1: instant attack, smooth release, so
    // loud recordings get quieter peaks instead of clipped ones.
    static constexpr float limiterCeiling = 0.98f;

    PlaybackPipeline();
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline &) = delete;
    PlaybackPipeline &operator=(const PlaybackPipeline &) = delete;

    // The source starts where the next render begins; the previous one is
    // dropped (what of it is already queued stays queued, see dropUnheard).
    void setSource(std::unique_ptr<SampleSource> source);
    void clearSource();
    bool hasSource() const { return bool(m_source); }
    // The source advances only while playing.
    void setPlaying(bool playing) { m_playing = playing; }
    bool playing() const { return m_playing; }
    // 0 silent, 1 as recorded, up to 3; takes effect from the next render.
    void setVolume(double volume);

    // Renders up to `maxFrames` into `out` (interleaved) and returns how
    // many it rendered: what a lost output still owed, then the source.
    qint64 render(float *out, qint64 maxFrames);

    // Frames rendered so far on the timeline.
    qint64 written() const { return m_written; }
    // The source has begun to be rendered.
    bool sourceStarted() const { return m_sourceStart >= 0; }
    // Its last frame has been rendered.
    bool sourceDecoded() const { return m_sourceEnd >= 0; }
    // Frames of the source rendered so far (its length once decoded).
    qint64 sourceFrames() const;
    // Its last frame has been heard.
    bool sourceHeard(qint64 heard) const { return m_sourceEnd >= 0 && heard >= m_sourceEnd; }
    // Heard frames of the current source.
    qint64 sourcePosition(qint64 heard) const;
    // A failure that ended the source early, reported once.
    QString takeSourceError();

    // The output was closed with the timeline heard up to `heard`. What was
    // rendered past it is either rendered again first (keepUnheard: the
    // output was lost and the same sound should resume where it was heard)
    // or forgotten (the sound is being dropped).
    void rewind(qint64 heard, bool keepUnheard);

private:
    void applyGain(float *samples, qint64 frames);
    void remember(const float *samples, qint64 frames);

    std::unique_ptr<SampleSource> m_source;
    bool m_playing = false;
    float m_gain = 1.0f;
    float m_limiterEnvelope = 0.0f;
    qint64 m_written = 0;
    qint64 m_sourceStart = -1;
    qint64 m_sourceEnd = -1;
    QString m_sourceError;

    // The last rendered frames, to render again after an output was lost.
    std::vector<float> m_history;
    qint64 m_historyStart = 0;
    std::vector<float> m_replay;
    size_t m_replayPos = 0;
};

} // namespace vestrana
