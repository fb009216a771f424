#pragma once

#include "audio/audio_recorder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// The one owner of the microphone and of the recordings folder: where takes
// are written, starting and stopping them, their level samples, deleting
// their files and the playback gain computed from their levels.
class RecordingService : public QObject
{
    Q_OBJECT
public:
    using Done = AudioRecorder::Done;
    using StopDone = AudioRecorder::StopDone;
    // The application's documents folder; empty when it cannot be found.
    using DocumentsLookup = std::function<QString()>;

    static const AudioRecorder::Config recordingConfig;

    explicit RecordingService(std::unique_ptr<AudioRecorder> recorder,
                              DocumentsLookup documentsDir = defaultDocumentsDir, QObject *parent = nullptr);
    ~RecordingService() override;

    static QString defaultDocumentsDir();

    void hasPermission(AudioRecorder::PermissionDone done);
    // The inputs present now; none once released.
    void inputDevices(AudioRecorder::InputsDone done);
    // The input later takes record from (an InputDevice id); empty for the
    // system's default. A take already running keeps its own.
    void setInputDevice(const QByteArray &id) { m_inputDevice = id; }
    QByteArray inputDevice() const { return m_inputDevice; }
    // "{folder}/{id}.m4a", creating the folder when missing; nothing (and
    // error set) when the folder cannot be found or made.
    std::optional<QString> generateFilePath(const QString &id, QString *error = nullptr) const;
    // The recordings folder's path; nothing when it cannot be found or made.
    std::optional<QString> _getRecordingsDir(QString *error = nullptr) const;

    // Without microphone access nothing starts and done gets the refusal.
    void startRecording(const QString &path, Done done);
    void pauseRecording(Done done);
    void resumeRecording(Done done);
    // The take's file and length, or an error: a stop that reports no file is one.
    void stopRecording(StopDone done);
    // Whether the recorder still holds a take (a failed stop may leave one).
    bool hasTake() const;
    // Stops (ignoring its error) and deletes the file; never fails.
    void cancelRecording(const QString &path, std::function<void()> done);
    // Deletes a recording's file. Only a regular file directly inside the
    // recordings folder is deleted; any other path is logged and left alone.
    // A missing file is no error. Never fails.
    void deleteFile(const QString &path) const;
    // The hidden file a take is written to until it is kept:
    // "{folder}/.{id}.part.m4a" for "{folder}/{id}.m4a".
    static QString takePathFor(const QString &path);
    // The other way round; nothing when the path is not a take's file.
    static std::optional<QString> finalPathFor(const QString &takePath);
    // Gives a stopped take its final "{id}.m4a" name in the same folder and
    // returns that path. Only a take file directly inside the recordings
    // folder is renamed, never over an existing file; nothing (error set) on
    // any failure, when the take file is left as it was.
    std::optional<QString> keepTake(const QString &takePath, QString *error = nullptr) const;
    // Deletes the hidden ".recording_*.part.m4a" files a take cut short by a
    // crash leaves in the recordings folder under documentsDir. Only regular
    // files directly inside it, never a finished recording; needs no recorder.
    static void removeLeftoverTakes(const QString &documentsDir);

    // Level in dBFS to playback gain: moves the mean level of the non-silent
    // samples to -16 dBFS, within 0.5 to 3.0.
    static double computeGain(const QList<double> &levels);

    // Releases the recorder; later operations fail.
    void dispose();

    static QString recordingsFolderIn(const QString &documentsDir);

signals:
    // The recorder's level samples (dBFS), every 200 ms while recording.
    void amplitudeSampled(double dBFS);
    // The running take's length, counted from its frames by the recorder.
    void captured(std::chrono::microseconds length);
    // The running take reached the longest a take may be: the recorder paused it.
    void limitReached();
    // A call began: the recorder paused the running take.
    void interrupted();
    // The take that was running failed on its own and is gone (logged).
    void recordingFailed(const QString &error);

private:
    static Done logged(const QString &success, const char *failure, Done done);
    bool isDeletable(const QString &path, QString *why) const;

    std::unique_ptr<AudioRecorder> m_recorder;
    DocumentsLookup m_documentsDir;
    QByteArray m_inputDevice;
};

} // namespace vestrana
