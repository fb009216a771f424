#pragma once

#include "core/clock.h"
#include "core/custom_recording.h"
#include "core/recording_session_state.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class RecordingService;
class RecordingsNotifier;

// The recording sheet's logic: one take with the microphone, from start to
// stop or cancel, then its name. It picks the take's id and file, follows the
// length the recorder counts from the frames it writes (pauses add nothing),
// collects the level samples that give the take its playback gain, and says
// when the microphone hears nothing. The recorder ends a take at the longest a
// take may be; the session then stops it as the user would. A stopped take
// waits for its name and is saved into the library or discarded.
// Requests are carried out one after another; one that does not fit the
// state when its turn comes (a second start, a pause while paused) is refused
// with an error and changes nothing. A take the recorder loses (it fails
// while running, or its stop cannot finish the file) ends the take: ready,
// with the error in the state. The take's file keeps a hidden temporary name
// until the library keeps it.
class RecordingSessionNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vestrana::RecordingSessionState state READ state NOTIFY stateChanged)
    // Level samples (dBFS) of the current take, oldest first.
    Q_PROPERTY(QList<double> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(qint64 maxDurationUs READ maxDurationUs CONSTANT)
public:
    using Done = std::function<void(const QString &error)>; // error empty on success
    using StopDone = std::function<void(const std::optional<RecordingTake> &take, const QString &error)>;
    using RecordingsLookup = std::function<RecordingsNotifier *()>;
    using SaveDone = std::function<void(const std::optional<CustomRecording> &saved)>;

    RecordingSessionNotifier(RecordingService *service, std::shared_ptr<Clock> clock, RecordingsLookup recordings,
                             QObject *parent = nullptr);
    ~RecordingSessionNotifier() override;

    static RecordingSessionNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const RecordingSessionState &state() const { return m_state; }
    QList<double> levels() const { return _amplitudes; }
    static qint64 maxDurationUs();

    // A take that cannot start says why in the state (no microphone, access
    // refused, the recorder failed) and reports an error.
    void startRecording(Done done);
    void pauseRecording(Done done);
    void resumeRecording(Done done);
    // Hands the take over for naming: its length, file and gain.
    void stopRecording(StopDone done);
    // Back to ready from anywhere: a running take or one waiting for its name
    // is discarded with its file.
    void cancelRecording(std::function<void()> done);
    // Saves the take waiting for its name into the library under the trimmed
    // name; done gets the new recording, or nothing. Nothing happens to a
    // blank name. A list that cannot be written keeps the take waiting for
    // its name, and the state says why; a take the library cannot keep is
    // gone, and the state says so.
    void saveTake(const QString &name, SaveDone done);
    // Drops the level and length subscriptions (state-container tear-down).
    void dispose();

    // QML forms: the callback receives the error text (empty on success);
    // stop's receives {error, durationUs, filePath (or null), volumeGain}.
    Q_INVOKABLE void start(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void pause(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void resume(const QJSValue &callback = QJSValue());
    // Pauses a recording take, resumes a paused one.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void stop(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void cancel(const QJSValue &callback = QJSValue());
    // The callback receives the saved recording, or undefined.
    Q_INVOKABLE void save(const QString &name, const QJSValue &callback = QJSValue());

signals:
    void stateChanged();
    void levelsChanged();

private:
    using Operation = std::function<void(std::function<void()> finished)>;
    void enqueue(Operation operation);
    void runNext();
    void publish(const RecordingSessionState &next);
    void follow();
    void cancelSubscriptions();
    void addLevel(double dBFS);
    void clearLevels();
    void stopAtLimit();
    void endFailedTake(const QString &error);
    void dropLostTake(const QString &error);
    void callBack(const QJSValue &callback, const QJSValueList &args);

    RecordingService *m_service;
    std::shared_ptr<Clock> m_clock;
    RecordingsLookup m_recordings;
    QPointer<QJSEngine> m_jsEngine;
    RecordingSessionState m_state;
    QMetaObject::Connection _amplitudeSubscription;
    QMetaObject::Connection m_lengthSubscription;
    QList<double> _amplitudes;
    std::deque<Operation> m_queue;
    bool m_busy = false;
};

} // namespace vestrana
