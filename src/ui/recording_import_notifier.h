#pragma once

#include "audio/audio_importer.h"
#include "core/custom_recording.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class RecordingService;
class RecordingsNotifier;

// One audio file the user picked, on its way to becoming a recording: the
// import runs, a file that is too long waits for the user to keep its first
// minute or give up, then the imported file waits for a name. A failure
// leaves nothing behind. The state is replaced whole and notified each time.
class RecordingImportNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    // What the user reads when the file is too long or cannot be used.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // The picked file's name, trimmed to a recording name's length.
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY stateChanged)
    Q_PROPERTY(qint64 durationUs READ durationUs NOTIFY stateChanged)
    // Where the file chooser opens: the user's music folder, else home.
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)
public:
    enum class Status { Idle, Importing, TooLong, Failed, Ready };
    Q_ENUM(Status)

    struct State {
        Status status = Status::Idle;
        double progress = 0;
        QString message;
        QString source;
        QString suggestedName;
        QString filePath; // the imported file, while it waits for a name
        std::chrono::microseconds duration{};
        double volumeGain = 1.0;
        bool operator==(const State &) const = default;
    };

    RecordingImportNotifier(RecordingService *service, AudioImporter *importer,
                            std::function<RecordingsNotifier *()> recordings, QObject *parent = nullptr);
    ~RecordingImportNotifier() override;

    static RecordingImportNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const State &state() const { return m_state; }
    Status status() const { return m_state.status; }
    double progress() const { return m_state.progress; }
    QString message() const { return m_state.message; }
    QString suggestedName() const { return m_state.suggestedName; }
    qint64 durationUs() const { return m_state.duration.count(); }
    static QUrl startFolder();

    // Starts importing a local file (a file: URL or a path); whatever was
    // under way is cancelled first.
    Q_INVOKABLE void start(const QUrl &file);
    // After TooLong: imports the file again, cut at the limit.
    Q_INVOKABLE void keepFirstPart();
    // Stops a running import or drops an imported file that was not saved.
    Q_INVOKABLE void cancel();
    // Adds the imported file to the library under the trimmed name; done gets
    // the new recording, or nothing (nothing saved) when the name is blank,
    // nothing is ready, the library is full or the list cannot be written. In
    // that last case the file waits for its name again and the message says
    // why; a file the library could not keep is gone, and the import failed.
    void saveImport(const QString &name, std::function<void(const std::optional<CustomRecording> &)> done);
    // The same from QML: saved() follows a success.
    Q_INVOKABLE void save(const QString &name);

    // The recording name a file's name suggests: its name without the
    // extension, trimmed, cut to the name limit; empty when nothing is left.
    static QString nameFromFile(const QString &path);

    // Stops the running import (state-container tear-down).
    void dispose();

signals:
    void stateChanged();
    void saved(const vestrana::CustomRecording &recording);

private:
    void run(const QString &source, bool keepFirstPart);
    void finished(quint64 generation, const AudioImporter::Request &request, const AudioImporter::Result &result);
    void publish(State next);
    void dropImportedFile();

    RecordingService *m_service;
    AudioImporter *m_importer;
    std::function<RecordingsNotifier *()> m_recordings;
    State m_state;
    quint64 m_generation = 0;
    QMetaObject::Connection m_progress;
};

} // namespace vestrana
