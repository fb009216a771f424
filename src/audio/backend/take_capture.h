#pragma once

#include "audio/audio_recorder.h"
#include "audio/backend/aac_file_writer.h"
#include "core/level_meter.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace vestrana {

class CallWatch;
class PulseInput;

// One take on the audio thread: the audio server's record stream (16-bit PCM)
// feeding the AAC writer, with the level and the length measured from the
// same frames. Lives on the recorder's thread and is only called there; its
// signals reach the recorder queued. Its input is made, closed and deleted on
// this thread, and never outlives this object.
class TakeCapture : public QObject
{
    Q_OBJECT
public:
    using State = AudioRecorder::State;
    using Take = AudioRecorder::Take;

    explicit TakeCapture(QObject *parent = nullptr);
    ~TakeCapture() override;

    // Each returns an error text, empty on success.
    // With pauseOnCall, a call beginning meanwhile pauses the take.
    QString start(const QAudioDevice &device, const QAudioFormat &format, int bitRate,
                  std::chrono::microseconds maxDuration, const QString &path, bool pauseOnCall = false);
    QString pause();
    QString resume();
    std::pair<std::optional<Take>, QString> stop();
    // Ends a running take and removes its file.
    void discard();
    // Ends any take and deletes its input now: the last call before the
    // thread ends.
    void shutDown();

    State state() const { return m_state; }

signals:
    void levelSampled(double dBFS);
    void captured(std::chrono::microseconds length);
    void limitReached();
    // A call began: the take is paused, as the user would pause it.
    void interrupted();
    void failed(const QString &error);

private:
    void pauseForCall(quint64 take);
    void readAvailable();
    void consume(const qint16 *samples, qsizetype frames);
    void reportLength();
    void reachLimit();
    void fail(const QString &error);
    void closeSource();
    std::chrono::microseconds length() const;

    State m_state = State::Idle;
    // A child too, so that what is left of it can be seen (tests).
    PulseInput *m_input = nullptr;
    AacFileWriter m_writer;
    QString m_path;
    QString m_failure;
    QByteArray m_partialSample;
    int m_channels = 1;
    int m_sampleRate = 44100;
    std::optional<LevelMeter> m_meter;
    qint64 m_frames = 0;          // written to the file
    qint64 m_reportedFrames = 0;  // at the last captured()
    qint64 m_maxFrames = 0;
    bool m_atLimit = false;
    quint64 m_take = 0; // counts takes: a call seen for an earlier one is dropped
    std::unique_ptr<CallWatch> m_callWatch;
    // Names the handoff of the call watch's news to this thread; never read.
    char m_callReports = 0;
};

} // namespace vestrana
