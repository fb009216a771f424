#pragma once

#include "core/clock.h"
#include "core/recording_session_state.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class RecordingService;

// One take with the microphone, from start to stop or cancel: its id and
// file, the elapsed time counted by a 100 ms ticker (pauses do not count,
// capped at 60 s), and the level samples that give its playback gain.
// Requests are carried out one after another; one that does not fit the
// status when its turn comes (a second start, a pause while paused) is
// refused with an error and changes nothing. A take the recorder loses (it
// fails while running, or its stop cannot finish the file) ends the session:
// idle, with the error in the state. The take's file keeps a hidden
// temporary name until the library keeps it.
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

    RecordingSessionNotifier(RecordingService *service, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~RecordingSessionNotifier() override;

    static RecordingSessionNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const RecordingSessionState &state() const { return m_state; }
    QList<double> levels() const { return _amplitudes; }
    static qint64 maxDurationUs();

    // Refused microphone access is no error: the state stays idle.
    void startRecording(Done done);
    void pauseRecording(Done done);
    void resumeRecording(Done done);
    void stopRecording(StopDone done);
    void cancelRecording(std::function<void()> done);
    // Cancels the ticker and the level subscription (state-container tear-down).
    void dispose();

    // QML forms: the callback receives the error text (empty on success);
    // stop's receives {error, durationUs, filePath (or null), volumeGain}.
    Q_INVOKABLE void hasPermission(const QJSValue &callback);
    Q_INVOKABLE void start(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void pause(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void resume(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void stop(const QJSValue &callback = QJSValue());
    Q_INVOKABLE void cancel(const QJSValue &callback = QJSValue());
    // Deletes a stopped take's file that will not be saved.
    Q_INVOKABLE void discardFile(const QString &filePath);

signals:
    void stateChanged();
    void levelsChanged();

private:
    using Operation = std::function<void(std::function<void()> finished)>;
    void enqueue(Operation operation);
    void runNext();
    void publish(const RecordingSessionState &next);
    void _startTimer();
    void cancelSubscriptions();
    void endFailedTake(const QString &error);
    void dropLostTake(const QString &error);
    void callBack(const QJSValue &callback, const QJSValueList &args);

    RecordingService *m_service;
    std::shared_ptr<Clock> m_clock;
    QPointer<QJSEngine> m_jsEngine;
    RecordingSessionState m_state;
    std::unique_ptr<Clock::Ticker> _timer;
    QMetaObject::Connection _amplitudeSubscription;
    QList<double> _amplitudes;
    std::deque<Operation> m_queue;
    bool m_busy = false;
};

} // namespace vestrana
