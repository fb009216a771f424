/*
 * Tests LevelMeter, which takes interleaved 16-bit samples in pieces of any size and returns one
 * dBFS level for each block it completes. The data-driven test feeds generated signals piece by
 * piece and checks both how many levels come back and that each is within 0.01 dB of the expected
 * value. blocksAreIndependent checks that a block's level depends only on its own samples.
 */
#include "core/level_meter.h"

#include <QTest>
#include <cmath>
#include <vector>

using namespace vestrana;

// The one level meter of takes and imports: RMS per 200 ms block in dBFS.
class TestLevelMeter : public QObject
{
    Q_OBJECT
private:
    // `frames` frames of a sine (or a constant when frequency is 0) at `amplitude` of full scale.
    static std::vector<qint16> signal(qsizetype frames, int channels, double amplitude, double frequency = 1000)
    {
        // Samples are taken at 44100 Hz. Values are scaled by 32768 and clamped, so amplitude -1.0
        // gives exactly -32768, while +1.0 would clamp to 32767. Every channel of a frame gets the
        // same value.
        std::vector<qint16> out(size_t(frames * channels));
        for (qsizetype i = 0; i < frames; ++i) {
            const double v = frequency > 0 ? amplitude * std::sin(2 * M_PI * frequency * double(i) / 44100)
                                           : amplitude;
            for (int ch = 0; ch < channels; ++ch)
                out[size_t(i * channels + ch)] = qint16(std::lround(std::clamp(v * 32768, -32768.0, 32767.0)));
        }
        return out;
    }

private slots:
    void levels_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<qsizetype>("frames");
        QTest::addColumn<qsizetype>("piece"); // frames fed at a time
        QTest::addColumn<int>("blocks");
        QTest::addColumn<double>("dBFS");

        // 44100 Hz: 8820 frames make a block.
        QTest::newRow("half-scale sine") << 1 << 0.5 << 1000.0 << qsizetype(8820) << qsizetype(8820) << 1 << -9.031;
        // A constant -32768 is exactly full scale, so RMS 1 gives 0 dB.
        QTest::newRow("full-scale negative constant") << 1 << -1.0 << 0.0 << qsizetype(8820) << qsizetype(8820) << 1 << 0.0;
        // A constant of one step, 1/32768, gives 20·log10(1/32768) ≈ -90.309 dB.
        QTest::newRow("one step above zero") << 1 << 1.0 / 32768 << 0.0 << qsizetype(8820) << qsizetype(8820) << 1 << -90.309;
        // All-zero samples give a fixed floor of -160 instead of minus infinity.
        QTest::newRow("digital silence") << 1 << 0.0 << 0.0 << qsizetype(8820) << qsizetype(8820) << 1 << -160.0;
        // 2205 frames per piece, four pieces to a block; 26460 frames give 3 levels.
        QTest::newRow("pieces of a device's size") << 1 << 0.5 << 1000.0 << qsizetype(3 * 8820) << qsizetype(2205) << 3 << -9.031;
        // 997 does not divide 8820, so blocks are completed across piece boundaries.
        QTest::newRow("uneven pieces across blocks") << 1 << 0.5 << 1000.0 << qsizetype(2 * 8820) << qsizetype(997) << 2 << -9.031;
        // One frame short of a block gives no level, so the dBFS column is unused here.
        QTest::newRow("a part block waits") << 1 << 0.5 << 1000.0 << qsizetype(8819) << qsizetype(4000) << 0 << 0.0;
        // Both channels hold the same sine, so averaging them gives the mono level.
        QTest::newRow("stereo averages its channels") << 2 << 0.5 << 1000.0 << qsizetype(8820) << qsizetype(1000) << 1 << -9.031;
    }

    void levels()
    {
        QFETCH(int, channels);
        QFETCH(double, amplitude);
        QFETCH(double, frequency);
        QFETCH(qsizetype, frames);
        QFETCH(qsizetype, piece);
        QFETCH(int, blocks);
        QFETCH(double, dBFS);

        const std::vector<qint16> sound = signal(frames, channels, amplitude, frequency);
        LevelMeter meter(44100, channels);
        QList<double> levels;
        for (qsizetype at = 0; at < frames; at += piece)
            levels.append(meter.add(sound.data() + at * channels, std::min(piece, frames - at)));
        QCOMPARE(levels.size(), blocks);
        for (double level : levels)
            QVERIFY2(std::abs(level - dBFS) < 0.01, qPrintable(QString::number(level)));
    }

    // A block holds what came since the last one, nothing older.
    void blocksAreIndependent()
    {
        // A silent block between two loud ones must read the floor, and the third block must match
        // the first.
        LevelMeter meter(44100, 1);
        const auto loud = signal(8820, 1, 0.5);
        const auto quiet = signal(8820, 1, 0.0, 0);
        const QList<double> levels = meter.add(loud.data(), 8820) + meter.add(quiet.data(), 8820)
            + meter.add(loud.data(), 8820);
        QCOMPARE(levels.size(), 3);
        QCOMPARE(levels.at(1), silenceFloorDbfs);
        QVERIFY(std::abs(levels.at(2) - levels.at(0)) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestLevelMeter)
#include "tst_level_meter.moc"
