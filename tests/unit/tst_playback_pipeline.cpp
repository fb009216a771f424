// The player's sample pipeline on its own: scripted sources in, frames out,
// with the output's heard clock played by the test.
#include "audio/backend/playback_pipeline.h"

#include <QtTest>
#include <cmath>
#include <vector>

using namespace vestrana;

namespace {

constexpr int channels = PlaybackPipeline::channelCount;
constexpr int rate = PlaybackPipeline::sampleRate;

using Samples = std::vector<float>;

// Interleaved frames handed out as asked, optionally failing after them.
class ScriptedSource final : public SampleSource
{
public:
    explicit ScriptedSource(Samples samples, QString error = {})
        : m_samples(std::move(samples))
        , m_error(std::move(error))
    {
    }
    qint64 read(float *out, qint64 frames) override
    {
        const qint64 n = std::min<qint64>(frames, qint64(m_samples.size() - m_pos) / channels);
        std::copy_n(m_samples.data() + m_pos, n * channels, out);
        m_pos += size_t(n) * channels;
        return n;
    }
    QString error() const override { return m_pos >= m_samples.size() ? m_error : QString(); }

private:
    Samples m_samples;
    size_t m_pos = 0;
    QString m_error;
};

// A distinct, never-zero value per sample, well below full scale.
Samples ramp(qint64 frames, float base)
{
    Samples s(size_t(frames) * channels);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = base + 0.1f * float(i % 997) / 997.0f;
    return s;
}

Samples sine(qint64 frames, double amplitude, double frequency = 440.0)
{
    Samples s(size_t(frames) * channels);
    for (qint64 f = 0; f < frames; ++f) {
        const float v = float(amplitude * std::sin(2 * M_PI * frequency * double(f) / rate));
        for (int c = 0; c < channels; ++c)
            s[size_t(f) * channels + c] = v;
    }
    return s;
}

std::unique_ptr<SampleSource> sourceOf(const Samples &s, const QString &error = {})
{
    return std::make_unique<ScriptedSource>(s, error);
}

// Renders in chunks of `chunk` frames until `frames` are out or nothing more comes.
Samples renderAll(PlaybackPipeline &pipeline, qint64 frames, qint64 chunk)
{
    Samples out;
    Samples buffer(size_t(chunk) * channels);
    while (qint64(out.size()) / channels < frames) {
        const qint64 want = std::min(chunk, frames - qint64(out.size()) / channels);
        const qint64 n = pipeline.render(buffer.data(), want);
        if (n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n * channels);
    }
    return out;
}

double rms(const Samples &s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace

class TestPlaybackPipeline : public QObject
{
    Q_OBJECT

private slots:
    void gainScalesBelowTheCeiling_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expected");
        QTest::newRow("silent") << 0.0 << 0.0;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("as recorded") << 1.0 << 1.0;
        QTest::newRow("twice") << 2.0 << 2.0;
        QTest::newRow("above the maximum") << 7.0 << 3.0;
        QTest::newRow("not a number keeps the last") << std::nan("") << 1.0;
    }

    void gainScalesBelowTheCeiling()
    {
        QFETCH(double, volume);
        QFETCH(double, expected);
        const Samples in = ramp(2000, 0.1f); // peaks 0.2: even 3x stays under the ceiling
        PlaybackPipeline pipeline;
        pipeline.setVolume(volume);
        pipeline.setSource(sourceOf(in));
        pipeline.setPlaying(true);
        const Samples out = renderAll(pipeline, 2000, 512);
        QCOMPARE(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i)
            QVERIFY2(std::abs(out[i] - float(in[i] * expected)) < 1e-6f, qPrintable(QString::number(i)));
    }

    // Gain 3.0 on a half-scale sine would peak at 1.5: the limiter holds
    // every sample under the ceiling from the first one and keeps it a sine.
    void limiterHoldsTheCeilingAtFullGain()
    {
        const qint64 frames = rate; // 1 s
        PlaybackPipeline pipeline;
        pipeline.setVolume(3.0);
        pipeline.setSource(sourceOf(sine(frames, 0.5)));
        pipeline.setPlaying(true);
        const Samples out = renderAll(pipeline, frames, 1024);
        QCOMPARE(qint64(out.size()), frames * channels);
        float peak = 0;
        for (const float v : out)
            peak = std::max(peak, std::abs(v));
        QVERIFY2(peak <= PlaybackPipeline::limiterCeiling + 1e-6f, qPrintable(QString::number(peak)));
        QVERIFY2(peak > 0.95f, qPrintable(QString::number(peak))); // limited, not merely quieter
        // Louder than as recorded (RMS 0.354), and not flattened: crest factor of a sine.
        const double level = rms(out, out.size() / 2, out.size());
        QVERIFY2(level > 0.6, qPrintable(QString::number(level)));
        QVERIFY2(peak / level > 1.35, qPrintable(QString::number(peak / level)));
    }

    // A change while the sound plays glides over rampFrames from the next
    // frame: no sample jumps further than the sine itself moves, and the
    // new level holds exactly once the glide is over.
    void volumeChangeGlidesWithoutAClick_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::newRow("music to half") << 1.0 << 0.5;
        QTest::newRow("back to full") << 0.5 << 1.0;
        QTest::newRow("to silence") << 1.0 << 0.0;
        QTest::newRow("from silence") << 0.0 << 1.0;
        QTest::newRow("loud recording turned down") << 2.0 << 0.4;
    }

    void volumeChangeGlidesWithoutAClick()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        const qint64 frames = rate / 2;
        const qint64 changeAt = rate / 4 + 25; // near a crest, where a step would show most
        const Samples in = sine(frames, 0.4, 440.0); // peaks 0.8 at gain 2: under the ceiling
        PlaybackPipeline pipeline;
        pipeline.setVolume(before);
        pipeline.setSource(sourceOf(in));
        pipeline.setPlaying(true);
        Samples out = renderAll(pipeline, changeAt, 441);
        pipeline.setVolume(after);
        const Samples rest = renderAll(pipeline, frames - changeAt, 441);
        out.insert(out.end(), rest.begin(), rest.end());
        QCOMPARE(out.size(), in.size());

        float ownStep = 0;
        for (size_t i = channels; i < in.size(); ++i)
            ownStep = std::max(ownStep, std::abs(in[i] - in[i - channels]));
        ownStep *= float(std::max(before, after));
        for (size_t i = channels; i < out.size(); ++i)
            QVERIFY2(std::abs(out[i] - out[i - channels]) <= ownStep + 1e-6f,
                     qPrintable(QStringLiteral("jump of %1 at frame %2 (the sine moves at most %3)")
                                    .arg(std::abs(out[i] - out[i - channels]))
                                    .arg(i / channels)
                                    .arg(ownStep)));
        const size_t settled = size_t(changeAt + PlaybackPipeline::rampFrames) * channels;
        for (size_t i = 0; i < out.size(); ++i) {
            if (i >= size_t(changeAt) * channels && i < settled)
                continue;
            const float expected = in[i] * float(i < settled ? before : after);
            QVERIFY2(std::abs(out[i] - expected) < 1e-6f, qPrintable(QString::number(i / channels)));
        }
    }

    // Each step sets its volume once its source is loaded: the new source
    // starts at it from its first frame, with no glide from the last step's.
    void nextSourceStartsAtItsOwnVolume()
    {
        const Samples a = ramp(1000, 0.1f);
        const Samples b = ramp(1000, -0.3f);
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(a));
        pipeline.setPlaying(true);
        renderAll(pipeline, 2000, 500);
        pipeline.setSource(sourceOf(b));
        pipeline.setVolume(2.5);
        const Samples out = renderAll(pipeline, 1000, 500);
        QCOMPARE(out.size(), b.size());
        for (size_t i = 0; i < b.size(); ++i)
            QVERIFY2(std::abs(out[i] - b[i] * 2.5f) < 1e-6f, qPrintable(QString::number(i)));
    }

    // The output still holds what was rendered ahead; rendered again from
    // a frame, it is exactly what a change at that frame would have given,
    // and what follows joins it seamlessly. The limiter's state is restored
    // as well (the loud rows drive it).
    void renderingAgainEqualsAChangeAtThatFrame_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("music to half") << 1.0 << 0.5 << 0.4;
        QTest::newRow("limited recording turned down") << 3.0 << 1.0 << 0.5;
        QTest::newRow("turned up into the limiter") << 1.0 << 3.0 << 0.5;
    }

    void renderingAgainEqualsAChangeAtThatFrame()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(double, amplitude);
        const Samples in = sine(rate, amplitude, 220.0);
        const qint64 ahead = rate / 4; // what the output holds
        const qint64 changeAt = rate / 10;

        PlaybackPipeline reference;
        reference.setVolume(before);
        reference.setSource(sourceOf(in));
        reference.setPlaying(true);
        Samples expected = renderAll(reference, changeAt, 512);
        reference.setVolume(after);
        const Samples expectedRest = renderAll(reference, rate - changeAt, 512);
        expected.insert(expected.end(), expectedRest.begin(), expectedRest.end());

        PlaybackPipeline pipeline;
        pipeline.setVolume(before);
        pipeline.setSource(sourceOf(in));
        pipeline.setPlaying(true);
        Samples out = renderAll(pipeline, ahead, 512);
        pipeline.setVolume(after);
        Samples again;
        QCOMPARE(pipeline.renderAgain(changeAt, again), changeAt);
        QCOMPARE(qint64(again.size()), (ahead - changeAt) * channels);
        QCOMPARE(pipeline.written(), ahead);
        std::copy(again.begin(), again.end(), out.begin() + changeAt * channels);
        const Samples rest = renderAll(pipeline, rate - ahead, 512);
        out.insert(out.end(), rest.begin(), rest.end());

        QCOMPARE(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            QVERIFY2(std::abs(out[i] - expected[i]) < 1e-6f,
                     qPrintable(QStringLiteral("frame %1: %2, not %3").arg(i / channels).arg(out[i]).arg(expected[i])));
    }

    // The previous step's tail had its own volume; sound replayed into a new
    // output was already heard at its own. Neither is rendered again.
    void renderingAgainKeepsToTheCurrentSource()
    {
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(ramp(1000, 0.1f)));
        pipeline.setPlaying(true);
        renderAll(pipeline, 2000, 500);
        Samples again;
        pipeline.setSource(sourceOf(ramp(1000, -0.3f)));
        pipeline.setVolume(0.5);
        QCOMPARE(pipeline.renderAgain(0, again), qint64(1000)); // not begun: nothing
        QVERIFY(again.empty());
        renderAll(pipeline, 600, 300);
        pipeline.setVolume(0.2);
        QCOMPARE(pipeline.renderAgain(0, again), qint64(1000));
        QCOMPARE(qint64(again.size()), qint64(600) * channels);

        pipeline.rewind(1400, true); // the output was lost; 200 frames replay
        renderAll(pipeline, 300, 300);
        QCOMPARE(pipeline.renderAgain(0, again), qint64(1600));
        QCOMPARE(qint64(again.size()), qint64(100) * channels);
    }

    // As the player runs it: the next source is set once the previous one
    // has been heard to its end. Every frame of both comes out once, in
    // order, the second straight after the first on the timeline, whatever
    // the size of the chunks the output asks for.
    void consecutiveSourcesJoinSampleExact_data()
    {
        QTest::addColumn<qint64>("chunk");
        QTest::newRow("single frames") << qint64(1);
        QTest::newRow("odd chunks") << qint64(441);
        QTest::newRow("large chunks") << qint64(8192);
    }

    void consecutiveSourcesJoinSampleExact()
    {
        QFETCH(qint64, chunk);
        const Samples a = ramp(10007, 0.1f);
        const Samples b = ramp(5003, -0.3f);
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(a));
        pipeline.setPlaying(true);
        Samples out = renderAll(pipeline, 20000, chunk);
        QVERIFY(pipeline.sourceDecoded());
        QCOMPARE(pipeline.sourceFrames(), qint64(10007));
        QCOMPARE(qint64(out.size()) / channels, qint64(10007)); // nothing follows the end
        QVERIFY(!pipeline.sourceHeard(10006));
        QVERIFY(pipeline.sourceHeard(10007));
        QCOMPARE(pipeline.sourcePosition(5000), qint64(5000));

        pipeline.setSource(sourceOf(b));
        QCOMPARE(pipeline.sourcePosition(10007), qint64(0));
        const Samples rest = renderAll(pipeline, 20000, chunk);
        out.insert(out.end(), rest.begin(), rest.end());
        QCOMPARE(pipeline.sourceFrames(), qint64(5003));
        QCOMPARE(pipeline.sourcePosition(10007 + 100), qint64(100));

        Samples expected = a;
        expected.insert(expected.end(), b.begin(), b.end());
        QCOMPARE(out.size(), expected.size());
        QVERIFY(out == expected);
    }

    void pausedSourceDoesNotAdvance()
    {
        const Samples in = ramp(1000, 0.1f);
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(in));
        Samples buffer(2000 * channels);
        QCOMPARE(pipeline.render(buffer.data(), 2000), qint64(0));
        QVERIFY(!pipeline.sourceStarted());

        pipeline.setPlaying(true);
        QCOMPARE(pipeline.render(buffer.data(), 300), qint64(300));
        pipeline.setPlaying(false);
        QCOMPARE(pipeline.render(buffer.data(), 300), qint64(0));
        pipeline.setPlaying(true);
        QCOMPARE(pipeline.render(buffer.data(), 300), qint64(300));
        QVERIFY(std::equal(buffer.begin(), buffer.begin() + 300 * channels, in.begin() + 300 * channels));
        QCOMPARE(pipeline.sourcePosition(100), qint64(100));
        QCOMPARE(pipeline.sourcePosition(5000), qint64(600)); // never beyond what was rendered
    }

    // An output lost with sound queued: the part not yet heard is rendered
    // again first, then the source goes on where it was, nothing lost or doubled.
    void lostOutputReplaysWhatWasNotHeard()
    {
        const Samples in = ramp(3000, 0.1f);
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(in));
        pipeline.setPlaying(true);
        Samples buffer(1000 * channels);
        QCOMPARE(pipeline.render(buffer.data(), 1000), qint64(1000));
        pipeline.rewind(600, true);
        QCOMPARE(pipeline.written(), qint64(600));
        QCOMPARE(pipeline.sourcePosition(600), qint64(600));

        Samples out(in.begin(), in.begin() + 600 * channels);
        const Samples rest = renderAll(pipeline, 5000, 700);
        out.insert(out.end(), rest.begin(), rest.end());
        QVERIFY(out == in);
        QVERIFY(pipeline.sourceDecoded());
        QCOMPARE(pipeline.sourceFrames(), qint64(3000));
    }

    // Dropped sound is forgotten: the next source starts where the heard clock is.
    void droppedSoundIsNotReplayed()
    {
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(ramp(3000, 0.1f)));
        pipeline.setPlaying(true);
        Samples buffer(1000 * channels);
        pipeline.render(buffer.data(), 1000);
        pipeline.rewind(600, false);
        const Samples next = ramp(500, -0.3f);
        pipeline.setSource(sourceOf(next));
        QCOMPARE(pipeline.render(buffer.data(), 500), qint64(500));
        QVERIFY(std::equal(buffer.begin(), buffer.begin() + 500 * channels, next.begin()));
        QCOMPARE(pipeline.sourcePosition(700), qint64(100));
    }

    void decodingFailureEndsTheSourceAndIsReportedOnce()
    {
        PlaybackPipeline pipeline;
        pipeline.setSource(sourceOf(ramp(700, 0.1f), QStringLiteral("Failed to decode x: broken")));
        pipeline.setPlaying(true);
        Samples buffer(1000 * channels);
        QCOMPARE(pipeline.render(buffer.data(), 1000), qint64(700));
        QVERIFY(pipeline.sourceDecoded());
        QCOMPARE(pipeline.sourceFrames(), qint64(700));
        QCOMPARE(pipeline.takeSourceError(), QStringLiteral("Failed to decode x: broken"));
        QCOMPARE(pipeline.takeSourceError(), QString());
    }
};

QTEST_APPLESS_MAIN(TestPlaybackPipeline)
#include "tst_playback_pipeline.moc"
