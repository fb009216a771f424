#pragma once

#include <QAudioFormat>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace vestrana {

// Decodes one audio file (MP3, M4A/AAC, anything FFmpeg reads) into PCM of a
// requested format, a chunk at a time, so a caller on the GUI thread only
// pays for what it is about to play.
//
// Sources: ":/assets/..." (compiled-in resource), "assets/..." (a catalogue
// path, read from the resource of the same name) or an absolute file path.
// Encoder delay and padding are dropped: the samples FFmpeg marks as priming
// or padding (LAME tag, MP4 edit list) never reach the output.
class AudioDecoder
{
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Opens the source and prepares conversion to `format` (any sample rate,
    // 1 or 2 channels, UInt8/Int16/Int32/Float). False on failure, with
    // errorString() saying why. Reopening closes what was open.
    bool open(const QString &source, const QAudioFormat &format);
    void close();
    bool isOpen() const;

    // Fills `data` with up to `maxBytes` of PCM (whole frames only). Returns
    // the bytes written; 0 once the source is exhausted or has failed
    // (hasError() tells which).
    qint64 read(char *data, qint64 maxBytes);
    bool atEnd() const;
    bool hasError() const;
    QString errorString() const;

    QString source() const;
    QAudioFormat format() const;
    // The length the container declares, when it declares one. It can differ
    // from the decoded length by the encoder's padding.
    std::optional<std::chrono::microseconds> declaredDuration() const;
    // Frames of the output format delivered so far.
    qint64 framesRead() const;

    // Maps a source as the player accepts it to the path QFile opens;
    // empty when the source is neither a resource nor an absolute path.
    static QString resolveSource(const QString &source);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Decodes the whole source and returns its exact length from the sample
// count, or nothing (with *error set) when it cannot be decoded.
std::optional<std::chrono::microseconds> decodedLength(const QString &source, QString *error = nullptr);

} // namespace vestrana
