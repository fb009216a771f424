/*
 * Runs one microphone take from start to a saved recording, putting every request through a queue.
 * startRecording, pauseRecording, resumeRecording, stopRecording, cancelRecording and saveTake
 * each enqueue an Operation that receives a finished callback. runNext starts the next operation
 * only when that callback is called, after the recorder or library has answered. While a take
 * records, follow subscribes to the service's level and length signals, which feed addLevel and
 * the elapsed time; cancelSubscriptions detaches them on stop, failure or dispose. The service's
 * failure, limit and interruption signals lead into endFailedTake, a queued stop and a queued
 * pause, and the QJSValue methods wrap the same calls for QML.
 */
#include "ui/recording_session_notifier.h"

#include "audio/recording_service.h"
#include "core/failure_text.h"
#include "core/recording_constants.h"
#include "ui/recordings_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <algorithm>

Q_LOGGING_CATEGORY(lcRecordingSession, "RecordingSessionNotifier")

namespace vestrana {

namespace chr = std::chrono;

namespace {

// The microphone hears nothing: this many level samples in a row (3 s) below the threshold.
constexpr int silentSamples = 15;

// Answers the caller, then lets the next queued request run.
template<typename... Args>
auto answerThenNext(std::function<void(Args...)> done, std::function<void()> finished)
{
    // A null done is skipped, but finished is always called, so a caller that wants no answer
    // still lets the queue move on.
    return [done = std::move(done), finished = std::move(finished)](const Args &...args) {
        if (done)
            done(args...);
        finished();
    };
}

bool hearsNothing(const QList<double> &levels)
{
    // This is false until at least 15 levels exist, so the first 3 s of a take never show the
    // warning; after that only the latest 15 count.
    return levels.size() >= silentSamples
        && std::all_of(levels.cend() - silentSamples, levels.cend(),
                       [](double level) { return level < silenceThresholdDbfs; });
}

} // namespace

RecordingSessionNotifier::RecordingSessionNotifier(RecordingService *service, std::shared_ptr<Clock> clock,
                                                   RecordingsLookup recordings, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock(std::move(clock))
    , m_recordings(std::move(recordings))
{
    // A recorder failure ends the take, but only while the recorder step is showing.
    connect(m_service, &RecordingService::recordingFailed, this, &RecordingSessionNotifier::endFailedTake);
    // Reaching the length limit stops the take through the queue, as a user's stop would.
    connect(m_service, &RecordingService::limitReached, this, &RecordingSessionNotifier::stopAtLimit);
    // The recorder has paused the take; the sheet shows it paused as after the user's pause.
    connect(m_service, &RecordingService::interrupted, this, [this] {
        if (m_state.step == RecordingStep::Recorder)
            pauseRecording({});
    });
}

RecordingSessionNotifier::~RecordingSessionNotifier()
{
    dispose();
}

qint64 RecordingSessionNotifier::maxDurationUs()
{
    // Converts the limit for QML; a 60 s limit, for example, gives 60000000.
    return chr::duration_cast<chr::microseconds>(maxRecordingDuration).count();
}

void RecordingSessionNotifier::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    // While an operation runs, the new one waits; the running operation's finished call reaches
    // it.
    if (!m_busy)
        runNext();
}

void RecordingSessionNotifier::runNext()
{
    // An empty queue clears busy, so the next enqueue runs at once.
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
    // If the notifier is destroyed before the operation finishes, this continuation does nothing.
    operation([self = QPointer(this)] {
        if (self)
            self->runNext();
    });
}

void RecordingSessionNotifier::publish(const RecordingSessionState &next)
{
    m_state = next;
    emit stateChanged();
}

void RecordingSessionNotifier::follow()
{
    // Cancelling first means a restarted take never has two connections feeding the same signal
    // twice.
    cancelSubscriptions();
    _amplitudeSubscription = connect(m_service, &RecordingService::amplitudeSampled, this,
                                     &RecordingSessionNotifier::addLevel);
    // The recorder's captured length becomes the elapsed time shown.
    m_lengthSubscription = connect(m_service, &RecordingService::captured, this, [this](chr::microseconds length) {
        publish(m_state.copyWith({.elapsed = length}));
    });
}

void RecordingSessionNotifier::cancelSubscriptions()
{
    disconnect(_amplitudeSubscription);
    disconnect(m_lengthSubscription);
}

void RecordingSessionNotifier::addLevel(double dBFS)
{
    // The levels list grows for the whole take. levelsChanged is separate from stateChanged, so
    // views of the waveform can follow it alone.
    _amplitudes.append(dBFS);
    emit levelsChanged();
    RecordingSessionState next = m_state;
    next.level = dBFS;
    // The silence warning appears only while recording; a paused take never shows it.
    next.hearsNothing = next.status == RecordingSessionStatus::Recording && hearsNothing(_amplitudes);
    publish(next);
}

void RecordingSessionNotifier::clearLevels()
{
    _amplitudes.clear();
    emit levelsChanged();
}

void RecordingSessionNotifier::stopAtLimit()
{
    // The limit matters only while a take is in the recorder step.
    if (m_state.step != RecordingStep::Recorder)
        return;
    qCInfo(lcRecordingSession).noquote() << "The take reached" << maxRecordingDuration.count() << "s; stopping it";
    stopRecording({});
}

void RecordingSessionNotifier::endFailedTake(const QString &error)
{
    // A failure that arrives outside the recorder step is ignored, for example after a stop has
    // already moved the take to Naming.
    if (m_state.step != RecordingStep::Recorder)
        return;
    qCWarning(lcRecordingSession).noquote() << "Take ended:" << error;
    // The subscriptions are cut first, so no late sample refills the levels after they are
    // cleared.
    cancelSubscriptions();
    dropLostTake(error);
}

void RecordingSessionNotifier::dropLostTake(const QString &error)
{
    // Nothing of a lost take is kept: the recorder removes its file, and so
    // does this, should one be left behind.
    if (m_state.filePath)
        m_service->deleteFile(*m_state.filePath);
    // The published state holds only the error and the failure, with every other field at its
    // default, so the take's path is forgotten.
    clearLevels();
    publish({.error = error, .failure = RecordingFailure::Interrupted,
             .failureText = failure_text::recordingInterrupted()});
}

void RecordingSessionNotifier::dispose()
{
    // Only the subscriptions are detached; a running take is not stopped here.
    cancelSubscriptions();
}

void RecordingSessionNotifier::startRecording(Done done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        // A second start is refused while a take records or waits for its name. reply still moves
        // the queue on.
        if (m_state.step == RecordingStep::Recorder)
            return reply(QStringLiteral("A take is already running"));
        if (m_state.step == RecordingStep::Naming)
            return reply(QStringLiteral("A take waits for its name"));
        // If the notifier is gone when permission answers, nothing more happens.
        m_service->hasPermission([this, self = QPointer(this), reply](bool granted) mutable {
            if (!self)
                return;
            if (!granted) {
                // No microphone at all is told as such, not as a refusal.
                m_service->inputDevices([this, self, reply](const QList<AudioRecorder::InputDevice> &devices) mutable {
                    if (!self)
                        return;
                    if (devices.isEmpty()) {
                        const QString error = QStringLiteral("No microphone");
                        qCWarning(lcRecordingSession).noquote() << "Failed to start a take:" << error;
                        publish({.error = error, .failure = RecordingFailure::NoMicrophone,
                                 .failureText = failure_text::noMicrophone()});
                        return reply(error);
                    }
                    publish({.step = RecordingStep::Refused});
                    reply(QStringLiteral("Microphone access refused"));
                });
                return;
            }
            // Shared by a failed path and a failed recorder start, so both publish the same
            // NotStarted failure.
            const auto notStarted = [this](const QString &error) {
                publish({.error = error, .failure = RecordingFailure::NotStarted,
                         .failureText = failure_text::recordingNotStarted()});
            };
            // The id comes from the injected clock, not from the system time directly.
            const QString id = recordingIdPrefix + QString::number(m_clock->currentMsSinceEpoch());
            QString error;
            const auto finalPath = m_service->generateFilePath(id, &error);
            if (!finalPath) {
                qCWarning(lcRecordingSession).noquote() << "Failed to prepare the recording file:" << error;
                notStarted(error);
                return reply(error);
            }
            // Hidden until the user keeps it; the library gives it its final name.
            const QString path = RecordingService::takePathFor(*finalPath);
            // Clearing the levels before the start keeps an earlier take's samples from counting
            // towards the silence warning.
            clearLevels();
            m_service->startRecording(path, [this, self, path, reply, notStarted](const QString &error) mutable {
                if (!self)
                    return;
                if (!error.isEmpty()) {
                    notStarted(error);
                    return reply(error);
                }
                // Subscriptions begin only once the recorder confirms the start, so a failed start
                // leaves none behind.
                follow();
                publish({.step = RecordingStep::Recorder, .status = RecordingSessionStatus::Recording,
                         .filePath = path});
                reply({});
            });
        });
    });
}

void RecordingSessionNotifier::pauseRecording(Done done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        // Only a take that is recording can pause; a paused one or no take answers "Not
        // recording".
        if (m_state.status != RecordingSessionStatus::Recording)
            return reply(QStringLiteral("Not recording"));
        m_service->pauseRecording([this, self = QPointer(this), reply](const QString &error) {
            if (!self)
                return;
            // A failure signal may have ended the take while the pause was in flight. The caller
            // then gets the recorder's error or, if there is none, the error the state now holds.
            if (m_state.step != RecordingStep::Recorder) // the take failed meanwhile
                return reply(error.isEmpty() ? m_state.error : error);
            if (error.isEmpty()) {
                RecordingSessionState next = m_state.copyWith({.status = RecordingSessionStatus::Paused});
                // A paused take never shows the silence warning, so it is cleared here.
                next.hearsNothing = false;
                publish(next);
            }
            reply(error);
        });
    });
}

void RecordingSessionNotifier::resumeRecording(Done done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        if (m_state.status != RecordingSessionStatus::Paused)
            return reply(QStringLiteral("Not paused"));
        m_service->resumeRecording([this, self = QPointer(this), reply](const QString &error) {
            if (!self)
                return;
            if (m_state.step != RecordingStep::Recorder) // the take failed meanwhile
                return reply(error.isEmpty() ? m_state.error : error);
            if (error.isEmpty()) {
                RecordingSessionState next = m_state.copyWith({.status = RecordingSessionStatus::Recording});
                // The warning is recomputed from the samples already gathered. If the last 15 were
                // silent before the pause, it shows again at once.
                next.hearsNothing = hearsNothing(_amplitudes);
                publish(next);
            }
            reply(error);
        });
    });
}

void RecordingSessionNotifier::stopRecording(StopDone done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        if (m_state.step != RecordingStep::Recorder)
            return reply(std::nullopt, QStringLiteral("Not recording"));
        // Cutting the subscriptions before the stop freezes the elapsed time and stops new levels
        // before the gain is computed from them.
        cancelSubscriptions();
        m_service->stopRecording([this, self = QPointer(this), reply](const std::optional<AudioRecorder::Take> &stopped,
                                                                     const QString &error) {
            if (!self)
                return;
            // A stop with no take and no error counts as a failure, with its own message.
            if (!error.isEmpty() || !stopped) {
                const QString why = error.isEmpty() ? QStringLiteral("The recorder reported no file") : error;
                // A stop the recorder can try again keeps the state (elapsed
                // frozen) and the samples; a take the recorder lost ends here.
                if (!m_service->hasTake())
                    dropLostTake(why);
                return reply(std::nullopt, why);
            }
            const RecordingTake take{.duration = stopped->duration,
                                     .filePath = stopped->path,
                                     .volumeGain = RecordingService::computeGain(_amplitudes)};
            clearLevels();
            // Without a lookup or a library, the take simply gets no suggested name.
            RecordingsNotifier *recordings = m_recordings ? m_recordings() : nullptr;
            publish({.step = RecordingStep::Naming,
                     .elapsed = take.duration,
                     .filePath = take.filePath,
                     .volumeGain = take.volumeGain,
                     .suggestedName = recordings ? recordings->nextDefaultName() : QString()});
            reply(take, {});
        });
    });
}

void RecordingSessionNotifier::cancelRecording(std::function<void()> done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        // Cancelling works from any step; the levels and subscriptions go first, before the
        // recorder answers.
        cancelSubscriptions();
        clearLevels();
        // complete publishes the empty state, answers the caller, then moves the queue on. It does
        // nothing if the notifier is gone.
        auto complete = [this, self = QPointer(this), done = std::move(done), finished] {
            if (!self)
                return;
            publish({});
            if (done)
                done();
            finished();
        };
        const bool named = m_state.step == RecordingStep::Naming;
        // A take still held by the recorder is cancelled through the service, which calls complete
        // when it is done.
        if (m_state.filePath && !named)
            return m_service->cancelRecording(*m_state.filePath, std::move(complete));
        // A stopped take that is not saved would stay on disk, listed nowhere.
        if (m_state.filePath && named)
            m_service->deleteFile(*m_state.filePath);
        complete();
    });
}

void RecordingSessionNotifier::saveTake(const QString &name, SaveDone done)
{
    enqueue([this, name, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        // A blank name, a step other than Naming or a missing file answers nothing saved without
        // touching the library.
        if (m_state.step != RecordingStep::Naming || name.trimmed().isEmpty() || !m_state.filePath)
            return reply(std::nullopt);
        RecordingsNotifier *recordings = m_recordings ? m_recordings() : nullptr;
        if (!recordings) {
            qCWarning(lcRecordingSession).noquote() << "Failed to save the take: no library";
            return reply(std::nullopt);
        }
        const QString path = *m_state.filePath;
        // After a stop, elapsed holds the stopped take's duration, so this is the length the
        // library stores.
        recordings->saveTake(name, path, m_state.elapsed.count(), m_state.volumeGain,
                             [this, self = QPointer(this), path, reply](const RecordingsNotifier::SaveResult &result) {
            if (!self)
                return;
            if (result.recording) {
                // The file now belongs to the library; the empty state forgets its path, so a
                // later cancel cannot delete it.
                publish({});
                return reply(result.recording);
            }
            qCWarning(lcRecordingSession).noquote() << "Failed to save the take:" << path;
            if (result.takeKept) {
                // The take waits, named as it was, to be saved again once there is room.
                RecordingSessionState next = m_state;
                // The step stays Naming, so the user can save again with the same take.
                next.failure = RecordingFailure::NotSaved;
                next.failureText = failure_text::recordingNotSaved(result.cause);
                publish(next);
                return reply(std::nullopt);
            }
            // The library deleted what it could not keep: nothing is left to name.
            publish({.failure = RecordingFailure::NotSaved, .failureText = failure_text::recordingNotSaved()});
            reply(std::nullopt);
        });
    });
}

void RecordingSessionNotifier::callBack(const QJSValue &callback, const QJSValueList &args)
{
    // A callback that is not callable, such as no argument from QML, is ignored. An exception
    // thrown in a callable one is logged and goes no further.
    if (!callback.isCallable())
        return;
    const QJSValue result = callback.call(args);
    if (result.isError())
        qCWarning(lcRecordingSession).noquote() << "Callback failed:" << result.toString();
}

void RecordingSessionNotifier::start(const QJSValue &callback)
{
    // The error string is empty when the start succeeded.
    startRecording([this, callback](const QString &error) { callBack(callback, {QJSValue(error)}); });
}

void RecordingSessionNotifier::pause(const QJSValue &callback)
{
    pauseRecording([this, callback](const QString &error) { callBack(callback, {QJSValue(error)}); });
}

void RecordingSessionNotifier::resume(const QJSValue &callback)
{
    resumeRecording([this, callback](const QString &error) { callBack(callback, {QJSValue(error)}); });
}

void RecordingSessionNotifier::togglePause()
{
    // Both paths go through the queue. Any other status, such as no take or Naming, does nothing.
    if (m_state.status == RecordingSessionStatus::Recording)
        pauseRecording({});
    else if (m_state.status == RecordingSessionStatus::Paused)
        resumeRecording({});
}

void RecordingSessionNotifier::stop(const QJSValue &callback)
{
    stopRecording([this, callback](const std::optional<RecordingTake> &take, const QString &error) {
        // Without a JS engine the result object cannot be built, so nothing is reported.
        if (!callback.isCallable() || !m_jsEngine)
            return;
        QJSValue result = m_jsEngine->newObject();
        result.setProperty(QStringLiteral("error"), error);
        // JavaScript numbers are doubles, so the duration in microseconds is passed as one; it is
        // 0 when there is no take.
        result.setProperty(QStringLiteral("durationUs"), double(take ? take->duration.count() : 0));
        result.setProperty(QStringLiteral("filePath"),
                           take && take->filePath ? QJSValue(*take->filePath) : QJSValue(QJSValue::NullValue));
        result.setProperty(QStringLiteral("volumeGain"), take ? take->volumeGain : 1.0);
        callBack(callback, {result});
    });
}

void RecordingSessionNotifier::cancel(const QJSValue &callback)
{
    cancelRecording([this, callback] { callBack(callback, {}); });
}

void RecordingSessionNotifier::save(const QString &name, const QJSValue &callback)
{
    saveTake(name, [this, callback](const std::optional<CustomRecording> &saved) {
        if (!m_jsEngine)
            return;
        // A failed save passes undefined; a success passes the recording converted into a script
        // value.
        callBack(callback, {saved ? m_jsEngine->toScriptValue(*saved) : QJSValue(QJSValue::UndefinedValue)});
    });
}

} // namespace vestrana
