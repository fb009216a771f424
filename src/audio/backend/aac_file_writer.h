#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace vestrana {

// Encodes interleaved 16-bit PCM to AAC-LC in an MPEG-4 audio (.m4a) file
// with FFmpeg's native encoder. Each call returns an error text, empty on success.
class AacFileWriter
{
public:
    AacFileWriter() = default;
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    QString open(const QString &path, int sampleRate, int channels, int bitRate);
    // Frames of interleaved samples; encoded as soon as a codec frame is full.
    QString write(const qint16 *samples, qsizetype frames);
    // Encodes what is left, flushes the encoder, closes the file and syncs it
    // to disk; any error there means the file is not complete.
    QString finish();
    // Closes without finishing; the file is left incomplete for the caller to remove.
    void abort();

    bool isOpen() const { return m_format != nullptr; }
    qint64 framesWritten() const { return m_framesIn; }

private:
    QString encode(AVFrame *frame);
    QString sendPending(int count);
    void release();

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    QString m_path;
    int m_channels = 0;
    std::vector<std::vector<float>> m_pending; // per channel, not yet a full codec frame
    qint64 m_framesIn = 0;
    qint64 m_nextPts = 0;
};

} // namespace vestrana
