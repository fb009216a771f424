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
    // 0 silent, 1 as recorded, up to 3. A source that has not begun starts
    // at it; one that sounds glides to it over rampFrames from the next
    // rendered frame, so a change never clicks.
    void setVolume(double volume);
    static constexpr qint64 rampFrames = sampleRate / 50; // 20 ms

    // Renders again, into `out`, what was rendered from timeline frame
    // `from` on, with the glide to the volume last set starting there: so
    // a change is heard before the sound already queued on the output has
    // played out. Never reaches back before the current source began or into
    // replayed sound. Returns the first frame rendered again; `out` holds the
    // frames from it up to written(), which is unchanged.
    qint64 renderAgain(qint64 from, std::vector<float> &out);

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
    struct GainState {
        float gain;     // applied to the frame, before the limiter
        float envelope; // the limiter's, before the frame
    };

    // Gain and limiter on `frames` frames of the source, kept as they came.
    void applyGain(float *samples, qint64 frames);
    void remember(const float *samples, qint64 frames);
    void trimHistory();
    void startRamp();
    // Gain (gliding towards the target) and limiter, in place, from the
    // current state; the state before each frame goes to `states`.
    void process(float *samples, qint64 frames, GainState *states);

    std::unique_ptr<SampleSource> m_source;
    bool m_playing = false;
    float m_gain = 1.0f;
    float m_targetGain = 1.0f;
    float m_gainStep = 0.0f;
    qint64 m_rampLeft = 0; // frames until the gain is the target
    float m_limiterEnvelope = 0.0f;
    qint64 m_written = 0;
    qint64 m_sourceStart = -1;
    qint64 m_sourceEnd = -1;
    QString m_sourceError;

    // The last rendered frames, to render again after an output was lost.
    std::vector<float> m_history;
    qint64 m_historyStart = 0;
    // Beside the history: the source's frames before gain and the gain
    // state at each, to render them again at another volume.
    std::vector<float> m_raw;
    std::vector<GainState> m_gainStates;
    // Frames before it cannot be rendered again (replayed, or lost).
    qint64 m_renderAgainFloor = 0;

    std::vector<float> m_replay;
    size_t m_replayPos = 0;
};

} // namespace vestrana
