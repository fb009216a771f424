/*
 * Takes one picked audio file through import and naming to a saved recording. start and
 * keepFirstPart both go through run, which reserves a file path, publishes Importing and hands a
 * request to the importer. The importer's progress signal and its completion callback feed back
 * into the state, the completion through finished. A generation counter, raised by run, cancel,
 * dispose and a successful save, lets any late callback see that it is stale and drop its work.
 * saveImport hands a Ready file to the recordings notifier, and dropImportedFile deletes a Ready
 * file that cancel or dispose leaves unsaved.
 */
#include "ui/recording_import_notifier.h"

#include "audio/deferred_audio_importer.h"
#include "audio/media_module.h"
#include "audio/recording_service.h"
#include "core/custom_recording.h"
#include "core/duration_text.h"
#include "core/failure_text.h"
#include "core/recording_constants.h"
#include "ui/recordings_notifier.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcRecordingImport, "RecordingImportNotifier")

namespace vestrana {

namespace {

using Outcome = AudioImporter::Outcome;

// Turns an importer outcome into the text the user reads. Imported and Cancelled have nothing to
// tell, so they fall through to an empty string.
QString messageFor(const AudioImporter::Result &result)
{
    switch (result.outcome) {
    case Outcome::TooLong:
        // With a measured duration the message names both lengths; without one it only says the
        // file is longer than the limit.
        return result.duration
            ? QStringLiteral("Fișierul durează %1, iar o formulă poate avea cel mult %2.")
                  .arg(lengthText(*result.duration), lengthText(maxRecordingDuration))
            : QStringLiteral("Fișierul durează mai mult de %1, cât poate avea cel mult o formulă.")
                  .arg(lengthText(maxRecordingDuration));
    case Outcome::NotAudio:
        return QStringLiteral("Fișierul nu este un fișier audio sau este deteriorat. "
                              "Alege un fișier mp3, m4a, ogg, flac sau wav.");
    case Outcome::Empty:
        return QStringLiteral("Fișierul nu conține sunet.");
    case Outcome::Unreadable:
        return QStringLiteral("Fișierul nu poate fi deschis.");
    case Outcome::WriteFailed:
        return QStringLiteral("Înregistrarea nu a putut fi salvată. Verifică spațiul liber pe disc.");
    case Outcome::Imported:
    case Outcome::Cancelled:
        break;
    }
    return {};
}

} // namespace

RecordingImportNotifier::RecordingImportNotifier(RecordingService *service, AudioImporter *importer,
                                                 std::function<RecordingsNotifier *()> recordings, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_importer(importer)
    , m_recordings(std::move(recordings))
{
    // Progress moves the bar only while an import runs, so a report that arrives after a cancel or
    // a result is ignored. Copying the whole state keeps the source and the suggested name.
    m_progress = connect(m_importer, &AudioImporter::progress, this, [this](double fraction) {
        if (m_state.status != Status::Importing)
            return;
        State next = m_state;
        next.progress = fraction;
        publish(next);
    });
}

RecordingImportNotifier::~RecordingImportNotifier()
{
    dispose();
}

QUrl RecordingImportNotifier::startFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // An empty music location or one that is not an existing directory falls back to the home
    // folder.
    return QUrl::fromLocalFile(QFileInfo(music).isDir() ? music : QDir::homePath());
}

QString RecordingImportNotifier::nameFromFile(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // "Tata.Nostru.mp3" keeps "Tata.Nostru": only the last extension goes.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    // simplified turns "Tata   Nostru" into "Tata Nostru". The second trim drops a space that the
    // length cut may leave at the end.
    return name.simplified().left(maxRecordingNameLength).trimmed();
}

void RecordingImportNotifier::start(const QUrl &file)
{
    // A file: URL gives its local path and a URL with no scheme is read as a plain path. Any other
    // scheme leaves the path empty.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.scheme().isEmpty() ? file.path() : QString();
    // Cancelling before the check means a rejected start also clears whatever an earlier import
    // left.
    cancel();
    if (path.isEmpty()) {
        qCWarning(lcRecordingImport).noquote() << "Failed to import: not a local file:" << file.toString();
        AudioImporter::Result result;
        result.outcome = Outcome::Unreadable;
        publish({.status = Status::Failed, .message = messageFor(result)});
        return;
    }
    run(path, false);
}

void RecordingImportNotifier::keepFirstPart()
{
    // Only a too-long result that is still waiting can be re-run; its source comes from the state
    // that run published.
    if (m_state.status != Status::TooLong)
        return;
    run(m_state.source, true);
}

void RecordingImportNotifier::run(const QString &source, bool keepFirstPart)
{
    // After dispose the importer is null, so nothing can start again.
    if (!m_importer)
        return;
    // Each run takes a fresh generation. The callback carries it, so finished can tell whether
    // this run is still the current one.
    const quint64 generation = ++m_generation;
    const QString suggested = nameFromFile(source);
    const QString id = recordingIdPrefix + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString error;
    const auto path = m_service->generateFilePath(id, &error);
    // Without a destination nothing is imported, and the user sees the WriteFailed text.
    if (!path) {
        qCWarning(lcRecordingImport).noquote() << "Failed to prepare the recording file:" << error;
        AudioImporter::Result result;
        result.outcome = Outcome::WriteFailed;
        publish({.status = Status::Failed, .message = messageFor(result), .source = source});
        return;
    }
    // Published before the import starts, so the UI shows Importing with the suggested name. Every
    // other field, progress included, starts from its default.
    publish({.status = Status::Importing, .source = source, .suggestedName = suggested});
    const AudioImporter::Request request{
        .source = source,
        // A take's hidden file until it is saved under its name, as a take's is.
        .destination = RecordingService::takePathFor(*path),
        .format = RecordingService::recordingConfig,
        .maxDuration = maxRecordingDuration,
        .keepFirstPart = keepFirstPart,
    };
    // The request is captured by value, so finished still knows the destination after a newer run
    // has replaced the state.
    m_importer->import(request, [this, generation, request](const AudioImporter::Result &result) {
        finished(generation, request, result);
    });
}

void RecordingImportNotifier::finished(quint64 generation, const AudioImporter::Request &request,
                                       const AudioImporter::Result &result)
{
    // A stale result never touches the state.
    if (generation != m_generation) {
        // Replaced or cancelled meanwhile: a file it still made is nobody's.
        if (result.outcome == Outcome::Imported)
            m_service->deleteFile(request.destination);
        return;
    }
    // Starting from the current state keeps the source and the suggested name. Progress falls back
    // to 0 except on success, where it reads 1.
    State next = m_state;
    next.progress = 0;
    switch (result.outcome) {
    case Outcome::Imported:
        next.status = Status::Ready;
        next.message.clear();
        next.progress = 1;
        next.filePath = request.destination;
        // A result without a duration is stored as zero.
        next.duration = result.duration.value_or(std::chrono::microseconds::zero());
        next.volumeGain = RecordingService::computeGain(result.levels);
        qCInfo(lcRecordingImport).noquote() << "Imported" << request.source << "with gain" << next.volumeGain;
        break;
    case Outcome::TooLong:
        next.status = Status::TooLong;
        next.message = messageFor(result);
        break;
    case Outcome::Cancelled:
        // A cancel reported by the importer returns the whole state to Idle.
        next = {};
        break;
    // NotAudio, Empty, Unreadable and WriteFailed all end as Failed with their own text.
    default:
        next.status = Status::Failed;
        next.message = messageFor(result);
        qCWarning(lcRecordingImport).noquote() << "Failed to import" << request.source << ":" << result.error;
        break;
    }
    publish(next);
}

void RecordingImportNotifier::cancel()
{
    // Raising the generation first makes the running import's callback stale. If that import still
    // produces a file, finished deletes it.
    ++m_generation;
    if (m_state.status == Status::Importing && m_importer)
        m_importer->cancel();
    // Only a Ready file is deleted here; a file still being imported is removed by finished once
    // the importer reports it.
    dropImportedFile();
    // An idle notifier publishes nothing, so no needless stateChanged is emitted.
    if (m_state.status != Status::Idle)
        publish({});
}

void RecordingImportNotifier::saveImport(const QString &name,
                                         std::function<void(const std::optional<CustomRecording> &)> done)
{
    // done is answered on every path, here with nothing saved.
    if (m_state.status != Status::Ready || name.trimmed().isEmpty())
        return done(std::nullopt);
    RecordingsNotifier *recordings = m_recordings();
    if (!recordings->canAddMore()) {
        qCWarning(lcRecordingImport) << "Failed to save the imported recording: the library is full";
        return done(std::nullopt);
    }
    // A cancel or a new start while the library writes changes the generation, so this save then
    // answers nothing and leaves the new state alone.
    const quint64 generation = m_generation;
    recordings->saveTake(name, m_state.filePath, m_state.duration.count(), m_state.volumeGain,
                         [this, self = QPointer(this), generation, done](const RecordingsNotifier::SaveResult &result) {
        if (!self || generation != m_generation)
            return done(std::nullopt);
        if (result.recording) {
            // The file now belongs to the library. Going back to Idle means a later cancel does
            // not delete it, and the raised generation makes any other save still in flight answer
            // nothing.
            ++m_generation;
            publish({});
            return done(result.recording);
        }
        qCWarning(lcRecordingImport) << "Failed to save the imported recording";
        // A kept take stays Ready, with the cause as its message, so the user can save it again.
        // Otherwise the file is gone and the import ends Failed.
        if (result.takeKept) {
            State next = m_state;
            next.message = failure_text::recordingNotSaved(result.cause);
            publish(next);
        } else {
            publish({.status = Status::Failed, .message = failure_text::recordingNotSaved()});
        }
        done(std::nullopt);
    });
}

void RecordingImportNotifier::save(const QString &name)
{
    // Failures are shown through the state; only a success emits saved.
    saveImport(name, [this](const std::optional<CustomRecording> &recording) {
        if (recording)
            emit saved(*recording);
    });
}

void RecordingImportNotifier::dropImportedFile()
{
    // Only a Ready file is still owned here. After a successful save the state is Idle, so the
    // library's file is never touched.
    if (m_state.status == Status::Ready && !m_state.filePath.isEmpty())
        m_service->deleteFile(m_state.filePath);
}

void RecordingImportNotifier::dispose()
{
    // A null importer marks that dispose has already run, so the destructor's call after an
    // explicit dispose does nothing.
    if (!m_importer)
        return;
    ++m_generation;
    if (m_state.status == Status::Importing)
        m_importer->cancel();
    dropImportedFile();
    // Disconnecting the progress signal stops the importer from calling back into this object.
    disconnect(m_progress);
    m_importer = nullptr;
}

void RecordingImportNotifier::publish(State next)
{
    // Every change replaces the whole state and emits stateChanged, even when nothing differs.
    m_state = std::move(next);
    emit stateChanged();
}

} // namespace vestrana
