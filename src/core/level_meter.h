#pragma once

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace vestrana {

// What a level of digital silence reads, and the floor of every level.
inline constexpr double silenceFloorDbfs = -160.0;
// Below this a level is taken for silence: it neither sets a take's gain nor
// counts as the microphone hearing something.
inline constexpr double silenceThresholdDbfs = -50.0;
// One level per this much sound, for takes and imports alike.
inline constexpr std::chrono::milliseconds levelBlock{200};

// The RMS level of interleaved 16-bit sound, in dBFS (0 at full scale), one
// value per whole block of frames however the sound is cut into pieces. All
// inline: the media module uses it without linking the core library.
class LevelMeter
{
public:
    LevelMeter(int sampleRate, int channels, std::chrono::milliseconds block = levelBlock)
        : m_channels(std::max(1, channels))
        , m_blockFrames(std::max<qint64>(1, qint64(sampleRate) * block.count() / 1000))
    {
    }

    // The levels of the blocks these frames complete, oldest first; the rest
    // of a block waits for the frames that follow.
    QList<double> add(const qint16 *samples, qsizetype frames)
    {
        QList<double> levels;
        for (qsizetype i = 0; i < frames; ++i) {
            for (int ch = 0; ch < m_channels; ++ch) {
                const double s = samples[i * m_channels + ch] / 32768.0;
                m_sumSquares += s * s;
            }
            if (++m_frames == m_blockFrames) {
                levels.append(dbfs(std::sqrt(m_sumSquares / double(m_frames * m_channels))));
                m_frames = 0;
                m_sumSquares = 0;
            }
        }
        return levels;
    }

    // An RMS amplitude (1 at full scale) in dBFS, never below the floor.
    static double dbfs(double rms)
    {
        return rms > 0 ? std::max(20.0 * std::log10(rms), silenceFloorDbfs) : silenceFloorDbfs;
    }

private:
    int m_channels;
    qint64 m_blockFrames;
    qint64 m_frames = 0;
    double m_sumSquares = 0;
};

} // namespace vestrana
