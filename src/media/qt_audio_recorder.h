#pragma once

#include "media/aac_file_writer.h"
#include "platform/audio_recorder.h"

#include <QByteArray>
#include <memory>

class QAudioSource;
class QIODevice;

namespace vestrana {

// The desktop microphone: QAudioSource (16-bit PCM at the configured rate and
// channel count) feeding the AAC encoder on the GUI thread, with the level
// measured from the same samples.
class QtAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    ~QtAudioRecorder() override;

    // Granted when the system has an input device at all.
    void hasPermission(PermissionDone done) override;
    void start(const Config &config, const QString &path, Done done) override;
    void pause(Done done) override;
    void resume(Done done) override;
    void stop(StopDone done) override;

    State state() const override { return m_state; }

    static QString temporaryPathFor(const QString &path);

private:
    void complete(Done done, const QString &error);
    void readAvailable();
    void consume(const qint16 *samples, qsizetype frames);
    void fail(const QString &error);
    void closeSource();
    void discardTake();

    State m_state = State::Idle;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    AacFileWriter m_writer;
    QString m_path;
    QString m_partPath;
    QString m_failure;
    QByteArray m_partialSample;
    int m_channels = 1;
    qint64 m_levelBlockFrames = 0;
    qint64 m_levelFrames = 0;
    double m_levelSumSquares = 0;
};

} // namespace vestrana
