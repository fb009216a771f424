#pragma once

#include "audio/audio_recorder.h"
#include "audio/backend/aac_file_writer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>
#include <utility>

class QAudioSource;
class QIODevice;

namespace vestrana {

// One take on the audio thread: QAudioSource (16-bit PCM) feeding the AAC
// writer, with the level measured from the same samples. Lives on the
// recorder's thread and is only called there; its signals reach the recorder
// queued.
class TakeCapture : public QObject
{
    Q_OBJECT
public:
    using State = AudioRecorder::State;

    explicit TakeCapture(QObject *parent = nullptr);
    ~TakeCapture() override;

    // Each returns an error text, empty on success.
    QString start(const QAudioDevice &device, const QAudioFormat &format, int bitRate, const QString &path);
    QString pause();
    QString resume();
    std::pair<std::optional<QString>, QString> stop();
    // Ends a running take and removes its file.
    void discard();

    State state() const { return m_state; }

signals:
    void levelSampled(double dBFS);
    void failed(const QString &error);

private:
    void readAvailable();
    void consume(const qint16 *samples, qsizetype frames);
    void fail(const QString &error);
    void closeSource();

    State m_state = State::Idle;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    AacFileWriter m_writer;
    QString m_path;
    QString m_failure;
    QByteArray m_partialSample;
    int m_channels = 1;
    qint64 m_levelBlockFrames = 0;
    qint64 m_levelFrames = 0;
    double m_levelSumSquares = 0;
};

} // namespace vestrana
