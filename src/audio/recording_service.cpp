/*
 * Wraps an AudioRecorder with the recordings folder's file rules: paths for takes, a permission
 * check before starting, logging of each operation's outcome, and the rename that turns a hidden
 * take file into a kept recording. Each asynchronous call either reaches the recorder or, once
 * dispose has released it, answers with an error on the next event-loop turn, so callers get their
 * callback only after the call has returned. Deleting and renaming share one check, isDeletable,
 * which confines them to regular files directly inside the recordings folder found through
 * m_documentsDir. The gain and leftover-take helpers are static and need no recorder.
 */
#include "audio/recording_service.h"

#include "core/level_meter.h"
#include "core/recording_constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecordingService, "RecordingService")

namespace vestrana {

namespace {

// Loudness target and gain bounds for computeGain: the gain never drops below half or rises above
// three times.
constexpr double targetLevelDbfs = -16.0;
constexpr double minGain = 0.5;
constexpr double maxGain = 3.0;
// With fewer loud samples than this the level is not trusted, and the gain stays 1.0.
constexpr int minLoudSamples = 3;

// Given to the callbacks of calls made after dispose has released the recorder.
const QString disposedError = QStringLiteral("The recorder has been released");

// Completes on the next event-loop turn, as the recorder would.
void later(QObject *context, std::function<void()> f)
{
    // A zero delay queues f behind the current event; with context as receiver, the call is
    // dropped if the service is destroyed first.
    QTimer::singleShot(0, context, std::move(f));
}

} // namespace

// Every take shares this limit; startRecording copies it and adds only the input device.
const AudioRecorder::Config RecordingService::recordingConfig{.maxDuration = maxRecordingDuration};

RecordingService::RecordingService(std::unique_ptr<AudioRecorder> recorder, DocumentsLookup documentsDir,
                                   QObject *parent)
    : QObject(parent)
    , m_recorder(std::move(recorder))
    , m_documentsDir(std::move(documentsDir))
{
    // Level and length samples pass straight through; the other three signals are logged before
    // being re-emitted.
    connect(m_recorder.get(), &AudioRecorder::levelSampled, this, &RecordingService::amplitudeSampled);
    connect(m_recorder.get(), &AudioRecorder::captured, this, &RecordingService::captured);
    connect(m_recorder.get(), &AudioRecorder::limitReached, this, [this] {
        qCInfo(lcRecordingService).noquote() << "Recording reached its limit";
        emit limitReached();
    });
    connect(m_recorder.get(), &AudioRecorder::interrupted, this, [this] {
        qCInfo(lcRecordingService).noquote() << "Recording paused by a call";
        emit interrupted();
    });
    connect(m_recorder.get(), &AudioRecorder::failed, this, [this](const QString &error) {
        qCWarning(lcRecordingService).noquote() << "Recording failed:" << error;
        emit recordingFailed(error);
    });
}

RecordingService::~RecordingService() = default;

QString RecordingService::defaultDocumentsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void RecordingService::hasPermission(AudioRecorder::PermissionDone done)
{
    // A released recorder reports no permission, so startRecording then refuses with the
    // permission message rather than disposedError.
    if (!m_recorder)
        return later(this, [done = std::move(done)] { done(false); });
    m_recorder->hasPermission(std::move(done));
}

void RecordingService::inputDevices(AudioRecorder::InputsDone done)
{
    if (!m_recorder)
        return later(this, [done = std::move(done)] { done({}); });
    m_recorder->inputDevices(std::move(done));
}

QString RecordingService::recordingsFolderIn(const QString &documentsDir)
{
    return documentsDir + QLatin1String("/recordings");
}

std::optional<QString> RecordingService::_getRecordingsDir(QString *error) const
{
    // Looked up on every call, so a folder that appears or changes later is picked up.
    const QString documents = m_documentsDir();
    if (documents.isEmpty()) {
        if (error)
            *error = QStringLiteral("No documents folder");
        return std::nullopt;
    }
    const QString folder = recordingsFolderIn(documents);
    // mkpath also creates missing parents; an existing directory skips it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create ") + folder;
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> RecordingService::generateFilePath(const QString &id, QString *error) const
{
    const auto folder = _getRecordingsDir(error);
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + id + QLatin1String(".m4a");
}

// Logs the outcome of a recorder operation and passes its error on.
AudioRecorder::Done RecordingService::logged(const QString &success, const char *failure, Done done)
{
    // An empty error string means success, the convention of every Done in this file.
    return [success, failure, done = std::move(done)](const QString &error) {
        if (error.isEmpty())
            qCInfo(lcRecordingService).noquote() << success;
        else
            qCWarning(lcRecordingService).noquote() << failure << error;
        done(error);
    };
}

void RecordingService::startRecording(const QString &path, Done done)
{
    // The permission answer may come later; the recorder is checked again inside because dispose
    // may have run in between.
    hasPermission([this, path, done = std::move(done)](bool granted) mutable {
        if (!granted) {
            const QString error = QStringLiteral("microphone access refused");
            qCWarning(lcRecordingService).noquote() << "Failed to start recording:" << error;
            return done(error);
        }
        // Released while the permission question was still open.
        if (!m_recorder)
            return done(disposedError);
        AudioRecorder::Config config = recordingConfig;
        config.inputDevice = m_inputDevice;
        // logged wraps done, so the start's outcome is logged once before done sees it.
        m_recorder->start(config, path,
                          logged(QStringLiteral("Recording started: ") + path, "Failed to start recording:",
                                 std::move(done)));
    });
}

void RecordingService::pauseRecording(Done done)
{
    if (!m_recorder)
        return later(this, [done = std::move(done)] { done(disposedError); });
    m_recorder->pause(logged(QStringLiteral("Recording paused"), "Failed to pause recording:", std::move(done)));
}

void RecordingService::resumeRecording(Done done)
{
    if (!m_recorder)
        return later(this, [done = std::move(done)] { done(disposedError); });
    m_recorder->resume(logged(QStringLiteral("Recording resumed"), "Failed to resume recording:", std::move(done)));
}

void RecordingService::stopRecording(StopDone done)
{
    if (!m_recorder)
        return later(this, [done = std::move(done)] { done(std::nullopt, disposedError); });
    // The take is passed on only on success, so a caller never gets both a take and an error.
    m_recorder->stop([done = std::move(done)](const std::optional<AudioRecorder::Take> &take, QString error) {
        // A stop that yields no file has not kept the take, whatever it says.
        if (error.isEmpty() && (!take || take->path.isEmpty()))
            error = QStringLiteral("The recorder reported no file");
        if (error.isEmpty())
            qCInfo(lcRecordingService).noquote() << "Recording stopped:" << take->path;
        else
            qCWarning(lcRecordingService).noquote() << "Failed to stop recording:" << error;
        done(error.isEmpty() ? take : std::nullopt, error);
    });
}

bool RecordingService::hasTake() const
{
    // Any state but Idle counts, including paused or a stop that failed midway.
    return m_recorder && m_recorder->state() != AudioRecorder::State::Idle;
}

void RecordingService::cancelRecording(const QString &path, std::function<void()> done)
{
    // Runs whether or not the stop succeeded; deleteFile itself refuses paths outside the folder
    // and ignores a missing file.
    auto deleteAndFinish = [this, path, done = std::move(done)] {
        deleteFile(path);
        if (done)
            done();
    };
    if (!m_recorder)
        return later(this, std::move(deleteAndFinish));
    // The stop's take and error are ignored: the file goes either way.
    m_recorder->stop([deleteAndFinish = std::move(deleteAndFinish)](const std::optional<AudioRecorder::Take> &,
                                                                     const QString &) {
        deleteAndFinish();
    });
}

bool RecordingService::isDeletable(const QString &path, QString *why) const
{
    // Checked on the text before touching the disk: "/a/../b" has a ".." segment and is refused
    // even if it would resolve inside the folder.
    if (!QDir::isAbsolutePath(path) || path.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        *why = QStringLiteral("not an absolute path without \"..\"");
        return false;
    }
    const QFileInfo file(path);
    // isFile follows links, so a link to a regular file would pass it; the isSymLink test turns
    // such a link away first.
    if (file.isSymLink() || !file.isFile()) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    // An empty documents lookup leaves folder empty, which fails the comparison below, so nothing
    // is deletable without a documents folder; canonicalFilePath is also empty for a folder that
    // does not exist, with the same effect.
    const QString documents = m_documentsDir();
    const QString folder = documents.isEmpty()
        ? QString()
        : QFileInfo(recordingsFolderIn(documents)).canonicalFilePath();
    // Canonical paths on both sides: a symlinked folder on the way cannot lead out.
    if (folder.isEmpty() || QFileInfo(file.canonicalFilePath()).path() != folder) {
        *why = QStringLiteral("outside the recordings folder");
        return false;
    }
    return true;
}

void RecordingService::deleteFile(const QString &path) const
{
    const QFileInfo file(path);
    // Both tests, since exists follows links and is false for a dangling symlink, which therefore
    // still reaches isDeletable and is refused there.
    if (!file.exists() && !file.isSymLink())
        return;
    QString why;
    if (!isDeletable(path, &why)) {
        qCWarning(lcRecordingService).noquote() << "Refused to delete recording file:" << path << "is" << why;
        return;
    }
    QFile f(path);
    if (!f.remove()) {
        qCWarning(lcRecordingService).noquote() << "Failed to delete recording file:" << f.errorString();
        return;
    }
    qCInfo(lcRecordingService).noquote() << "Deleted recording file:" << path;
}

QString RecordingService::takePathFor(const QString &path)
{
    // "/r/recording_a.m4a" gives "/r/.recording_a" followed by takePartSuffix; completeBaseName
    // drops only the last extension, so "a.b.m4a" keeps "a.b".
    const QFileInfo info(path);
    // Hidden, and still ending in ".m4a" for the muxer.
    return info.path() + QLatin1String("/.") + info.completeBaseName() + takePartSuffix;
}

std::optional<QString> RecordingService::finalPathFor(const QString &takePath)
{
    const QFileInfo take(takePath);
    const QString name = take.fileName();
    if (!name.startsWith(u'.') || !name.endsWith(takePartSuffix))
        return std::nullopt;
    // Strips the leading dot and the suffix: mid starts at 1 and takes the name's length minus the
    // dot minus the suffix, so ".recording_a" plus takePartSuffix leaves "recording_a".
    const QString id = name.mid(1, name.size() - 1 - takePartSuffix.size());
    // Only recording ids are accepted, so a hidden file named after anything else never becomes a
    // recording.
    if (!id.startsWith(recordingIdPrefix))
        return std::nullopt;
    return take.path() + u'/' + id + QLatin1String(".m4a");
}

std::optional<QString> RecordingService::keepTake(const QString &takePath, QString *error) const
{
    // Logs, fills error when given, and returns nothing; every failure below goes through it.
    auto fail = [&](const QString &why) -> std::optional<QString> {
        qCWarning(lcRecordingService).noquote() << "Failed to keep recording:" << why;
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto finalPath = finalPathFor(takePath);
    if (!finalPath)
        return fail(takePath + QLatin1String(" is not a take's file"));
    QString why;
    if (!isDeletable(takePath, &why)) // the same rule: a regular file directly in the folder
        return fail(takePath + QLatin1String(" is ") + why);
    // Names in the file system's native encoding for the POSIX calls below.
    const QByteArray from = QFile::encodeName(takePath);
    const QByteArray to = QFile::encodeName(*finalPath);
    // Atomic in the one folder, and never over a recording that is already there.
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means the flag or the call is unsupported; any other errno, including
    // EEXIST, is a real failure and skips the fallback.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a hard link also refuses an existing name.
        rc = ::link(from.constData(), to.constData());
        // Once link succeeds the recording exists under its final name; a failed unlink only
        // leaves the take name as well, and is logged rather than returned as a failure.
        if (rc == 0 && ::unlink(from.constData()) != 0)
            qCWarning(lcRecordingService).noquote() << "Failed to remove the take file" << takePath;
    }
    // errno still comes from the last failed call, renameat2 or link.
    if (rc != 0)
        return fail(QStringLiteral("Cannot rename ") + takePath + QLatin1String(" to ") + *finalPath
                    + QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    // The new name reaches the disk before the list that names it.
    if (const int dir = ::open(QFile::encodeName(QFileInfo(takePath).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        // A folder that cannot be opened is skipped without a message; the rename has already
        // taken effect.
        if (::fsync(dir) != 0)
            qCWarning(lcRecordingService).noquote()
                << "Failed to sync the recordings folder:" << QString::fromLocal8Bit(std::strerror(errno));
        ::close(dir);
    }
    qCInfo(lcRecordingService).noquote() << "Kept recording:" << *finalPath;
    return finalPath;
}

void RecordingService::removeLeftoverTakes(const QString &documentsDir)
{
    // Without this, recordingsFolderIn would yield "/recordings" at the file system's root.
    if (documentsDir.isEmpty())
        return;
    // A take that never stopped can never be finished.
    const QDir folder(recordingsFolderIn(documentsDir));
    // NoSymLinks keeps links out, so only regular files are removed.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // The same prefix and suffix that finalPathFor requires, so a finished "{id}.m4a" never
        // matches.
        if (!name.startsWith(u'.' + recordingIdPrefix) || !name.endsWith(takePartSuffix))
            continue;
        QFile file(folder.filePath(name));
        if (file.remove())
            qCInfo(lcRecordingService).noquote() << "Removed an unfinished take:" << file.fileName();
        else
            qCWarning(lcRecordingService).noquote().nospace()
                << "Failed to remove the unfinished take " << file.fileName() << ": " << file.errorString();
    }
}

double RecordingService::computeGain(const QList<double> &levels)
{
    double sum = 0;
    int count = 0;
    for (const double level : levels) {
        // NaN and infinite values, such as negative infinity for digital silence, are skipped
        // along with anything at or below the silence threshold.
        if (std::isfinite(level) && level > silenceThresholdDbfs) {
            sum += level;
            ++count;
        }
    }
    if (count < minLoudSamples)
        return 1.0;
    const double mean = sum / count;
    // The dB difference becomes an amplitude ratio: a mean of -22 dBFS gives 10^(6/20), about 2.0;
    // -26 gives about 3.16, clamped to 3.0; -6 gives about 0.32, clamped to 0.5.
    return std::clamp(std::pow(10.0, (targetLevelDbfs - mean) / 20.0), minGain, maxGain);
}

// Destroying the recorder also drops its signal connections; afterwards every recorder call above
// takes its released branch, and hasTake returns false.
void RecordingService::dispose()
{
    m_recorder.reset();
}

} // namespace vestrana
