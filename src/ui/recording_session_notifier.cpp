#include "ui/recording_session_notifier.h"

#include "audio/recording_service.h"
#include "core/recording_constants.h"
#include "ui/recordings_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcRecordingSession, "RecordingSessionNotifier")

namespace vestrana {

namespace chr = std::chrono;

namespace {

constexpr chr::milliseconds tickPeriod{100};

// Answers the caller, then lets the next queued request run.
template<typename... Args>
auto answerThenNext(std::function<void(Args...)> done, std::function<void()> finished)
{
    return [done = std::move(done), finished = std::move(finished)](const Args &...args) {
        if (done)
            done(args...);
        finished();
    };
}

} // namespace

RecordingSessionNotifier::RecordingSessionNotifier(RecordingService *service, std::shared_ptr<Clock> clock,
                                                   QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock(std::move(clock))
{
    connect(m_service, &RecordingService::recordingFailed, this, &RecordingSessionNotifier::endFailedTake);
}

RecordingSessionNotifier::~RecordingSessionNotifier()
{
    dispose();
}

qint64 RecordingSessionNotifier::maxDurationUs()
{
    return chr::duration_cast<chr::microseconds>(maxRecordingDuration).count();
}

void RecordingSessionNotifier::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    if (!m_busy)
        runNext();
}

void RecordingSessionNotifier::runNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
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

void RecordingSessionNotifier::_startTimer()
{
    _timer.reset();
    _timer = m_clock->startTicker(tickPeriod, [this] {
        const chr::microseconds t = m_state.elapsed + tickPeriod;
        // Stopping at the limit is the dialog's part; the clock only stops growing.
        publish(m_state.copyWith({.elapsed = std::min<chr::microseconds>(t, maxRecordingDuration)}));
    });
}

void RecordingSessionNotifier::cancelSubscriptions()
{
    _timer.reset();
    disconnect(_amplitudeSubscription);
}

void RecordingSessionNotifier::endFailedTake(const QString &error)
{
    if (m_state.status == RecordingSessionStatus::Idle)
        return;
    qCWarning(lcRecordingSession).noquote() << "Take ended:" << error;
    cancelSubscriptions();
    dropLostTake(error);
}

void RecordingSessionNotifier::dropLostTake(const QString &error)
{
    // Nothing of a lost take is kept: the recorder removes its file, and so
    // does this, should one be left behind.
    if (m_state.filePath)
        m_service->deleteFile(*m_state.filePath);
    _amplitudes.clear();
    emit levelsChanged();
    publish({.error = error});
}

void RecordingSessionNotifier::dispose()
{
    cancelSubscriptions();
}

void RecordingSessionNotifier::startRecording(Done done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        if (m_state.status != RecordingSessionStatus::Idle)
            return reply(QStringLiteral("A take is already running"));
        m_service->hasPermission([this, self = QPointer(this), reply](bool granted) mutable {
            if (!self)
                return;
            if (!granted)
                return reply({});
            const QString id = recordingIdPrefix + QString::number(m_clock->currentMsSinceEpoch());
            QString error;
            const auto finalPath = m_service->generateFilePath(id, &error);
            if (!finalPath) {
                qCWarning(lcRecordingSession).noquote() << "Failed to prepare the recording file:" << error;
                return reply(error);
            }
            // Hidden until the user keeps it; the library gives it its final name.
            const QString path = RecordingService::takePathFor(*finalPath);
            _amplitudes.clear();
            emit levelsChanged();
            m_service->startRecording(path, [this, self, path, reply](const QString &error) mutable {
                if (!self)
                    return;
                if (!error.isEmpty())
                    return reply(error);
                disconnect(_amplitudeSubscription);
                _amplitudeSubscription = connect(m_service, &RecordingService::amplitudeSampled, this,
                                                 [this](double level) {
                                                     _amplitudes.append(level);
                                                     emit levelsChanged();
                                                 });
                publish({.status = RecordingSessionStatus::Recording, .elapsed = {}, .filePath = path});
                _startTimer();
                reply({});
            });
        });
    });
}

void RecordingSessionNotifier::pauseRecording(Done done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        if (m_state.status != RecordingSessionStatus::Recording)
            return reply(QStringLiteral("Not recording"));
        m_service->pauseRecording([this, self = QPointer(this), reply](const QString &error) {
            if (!self)
                return;
            if (m_state.status == RecordingSessionStatus::Idle) // the take failed meanwhile
                return reply(error.isEmpty() ? m_state.error : error);
            if (error.isEmpty()) {
                _timer.reset();
                publish(m_state.copyWith({.status = RecordingSessionStatus::Paused}));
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
            if (m_state.status == RecordingSessionStatus::Idle) // the take failed meanwhile
                return reply(error.isEmpty() ? m_state.error : error);
            if (error.isEmpty()) {
                publish(m_state.copyWith({.status = RecordingSessionStatus::Recording}));
                _startTimer();
            }
            reply(error);
        });
    });
}

void RecordingSessionNotifier::stopRecording(StopDone done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        auto reply = answerThenNext(std::move(done), std::move(finished));
        if (m_state.status == RecordingSessionStatus::Idle)
            return reply(std::nullopt, QStringLiteral("Not recording"));
        cancelSubscriptions();
        m_service->stopRecording(
            [this, self = QPointer(this), reply](const std::optional<AudioRecorder::Take> &stopped,
                                                 const QString &error) {
                if (!self)
                    return;
                if (!error.isEmpty() || !stopped) {
                    const QString why = error.isEmpty() ? QStringLiteral("The recorder reported no file") : error;
                    // A stop the recorder can try again keeps the state (elapsed
                    // frozen) and the samples; a take the recorder lost ends here.
                    if (!m_service->hasTake())
                        dropLostTake(why);
                    return reply(std::nullopt, why);
                }
                const RecordingTake take{.duration = m_state.elapsed,
                                         .filePath = stopped->path,
                                         .volumeGain = RecordingService::computeGain(_amplitudes)};
                _amplitudes.clear();
                emit levelsChanged();
                publish({});
                reply(take, {});
            });
    });
}

void RecordingSessionNotifier::cancelRecording(std::function<void()> done)
{
    enqueue([this, done = std::move(done)](std::function<void()> finished) mutable {
        cancelSubscriptions();
        _amplitudes.clear();
        emit levelsChanged();
        auto complete = [this, self = QPointer(this), done = std::move(done), finished] {
            if (!self)
                return;
            publish({});
            if (done)
                done();
            finished();
        };
        if (m_state.filePath)
            m_service->cancelRecording(*m_state.filePath, std::move(complete));
        else
            complete();
    });
}

void RecordingSessionNotifier::callBack(const QJSValue &callback, const QJSValueList &args)
{
    if (!callback.isCallable())
        return;
    const QJSValue result = callback.call(args);
    if (result.isError())
        qCWarning(lcRecordingSession).noquote() << "Callback failed:" << result.toString();
}

void RecordingSessionNotifier::hasPermission(const QJSValue &callback)
{
    m_service->hasPermission([this, self = QPointer(this), callback](bool granted) {
        if (self)
            callBack(callback, {QJSValue(granted)});
    });
}

void RecordingSessionNotifier::start(const QJSValue &callback)
{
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

void RecordingSessionNotifier::stop(const QJSValue &callback)
{
    stopRecording([this, callback](const std::optional<RecordingTake> &take, const QString &error) {
        if (!callback.isCallable() || !m_jsEngine)
            return;
        QJSValue result = m_jsEngine->newObject();
        result.setProperty(QStringLiteral("error"), error);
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

void RecordingSessionNotifier::discardFile(const QString &filePath)
{
    m_service->deleteFile(filePath);
}

} // namespace vestrana
