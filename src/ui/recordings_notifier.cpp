/*
 * Keeps the user's recordings in memory and in the preferences store. load reads and parses the
 * stored list once, at construction. Every change (add, rename, deleteRecording, saveTake) builds
 * a new list and hands it to replace, which notifies and then persists it. When the stored text
 * could not be parsed, _persist first copies that text under a separate key, and only then lets
 * writeList overwrite the main key. saveTake ties the list to the take's file: the list is written
 * first, the file gets its final name only after that write succeeds, and the entry is taken out
 * again if either step fails.
 */
#include "ui/recordings_notifier.h"

#include "audio/recording_service.h"
#include "core/recording_constants.h"
#include "core/recording_list_json.h"
#include "storage/preferences_service.h"
#include "ui/session_config_notifier.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcRecordings, "RecordingsNotifier")

namespace vestrana {

namespace {

// Default names are this prefix, a space and a number; only names that start with it take part in
// the numbering.
const QString defaultNamePrefix = QStringLiteral("Înregistrare");

// A whole 64-bit number: optional sign, decimal digits or "0x" and hex digits
// (base 0 would read a leading zero as octal).
std::optional<qint64> parseInteger(QStringView text)
{
    // The sign is skipped only to look for the "0x" prefix; toLongLong still reads the whole text,
    // sign included, in the base chosen here.
    const QStringView magnitude = text.startsWith(u'+') || text.startsWith(u'-') ? text.sliced(1) : text;
    bool ok = false;
    // ok is false for empty text, stray characters or a value outside qint64, and each of these
    // gives nullopt.
    const qint64 n = text.toLongLong(&ok, magnitude.startsWith(u"0x", Qt::CaseInsensitive) ? 16 : 10);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

// Example: "Înregistrare 3", "Înregistrare 7" and "Morning" give highest 7 and return
// "Înregistrare 8"; an empty list, or one with no numbered default name, gives "Înregistrare 1".
QString nextDefaultRecordingName(const QList<CustomRecording> &recordings)
{
    qint64 highest = 0;
    for (const auto &r : recordings) {
        if (!r.name.startsWith(defaultNamePrefix))
            continue;
        // The text after the prefix is trimmed, so "Înregistrare 12 " and "Înregistrare12" both
        // count as 12; zero and negative numbers never raise highest above its starting 0.
        const auto n = parseInteger(QStringView(r.name).mid(defaultNamePrefix.size()).trimmed());
        if (n && *n > highest)
            highest = *n;
    }
    // At the largest number the name repeats rather than wrapping to a negative one.
    const qint64 next = highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
    return defaultNamePrefix + QLatin1Char(' ') + QString::number(next);
}

RecordingsNotifier::RecordingsNotifier(PreferencesStore *store, std::function<SessionConfigNotifier *()> sessionConfig,
                                       std::function<RecordingService *()> recordingService, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_sessionConfig(std::move(sessionConfig))
    , m_recordingService(std::move(recordingService))
{
    // Loading runs only here; a failed read leaves the list empty and may set m_unreadableText for
    // the first write to keep aside.
    m_state = load();
}

QString RecordingsNotifier::unreadableKeyPrefix()
{
    return PrefKeys::customRecordings + QLatin1String("_unreadable_");
}

QList<CustomRecording> RecordingsNotifier::load()
{
    // A missing key reads as an empty list; it is not logged and nothing is kept aside.
    if (!m_store->contains(PrefKeys::customRecordings))
        return {};
    const auto text = m_store->getString(PrefKeys::customRecordings);
    if (!text) {
        qCWarning(lcRecordings) << "Failed to load recordings: the stored value is not text";
        return {};
    }

    QString error;
    if (auto list = readRecordingList(*text, &error))
        return *list;
    // One bad element discards the list; the text is kept until a write would replace it.
    qCWarning(lcRecordings).noquote() << "Failed to load recordings:" << error;
    m_unreadableText = *text;
    return {};
}

bool RecordingsNotifier::canAddMore() const
{
    return m_state.size() < maxRecordingCount;
}

QString RecordingsNotifier::nextDefaultName() const
{
    return nextDefaultRecordingName(m_state);
}

std::optional<CustomRecording> RecordingsNotifier::find(const QString &id) const
{
    for (const auto &r : m_state) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

void RecordingsNotifier::add(const CustomRecording &recording)
{
    if (!canAddMore())
        return;
    auto next = m_state;
    next.append(recording);
    replace(std::move(next));
}

// Every entry with the id is renamed; an unknown id still replaces the list, notifies and writes
// it unchanged.
void RecordingsNotifier::rename(const QString &id, const QString &name)
{
    auto next = m_state;
    for (auto &r : next) {
        if (r.id == id)
            r = r.withName(name);
    }
    replace(std::move(next));
}

void RecordingsNotifier::deleteRecording(const QString &id)
{
    // An unknown id does nothing at all; when a config or service is missing, only its own step is
    // skipped.
    const auto entry = find(id);
    if (!entry)
        return;
    if (auto *config = m_sessionConfig(); config && config->state().formulaId == id)
        config->updateFormula(std::nullopt);
    if (auto *service = m_recordingService())
        service->deleteFile(entry->filePath);
    QList<CustomRecording> next;
    for (const auto &r : m_state) {
        if (r.id != id)
            next.append(r);
    }
    replace(std::move(next));
}

void RecordingsNotifier::saveTake(const QString &name, const QString &filePath, qint64 durationUs, double volumeGain,
                                  SaveDone done)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || filePath.isEmpty())
        return done({.takeKept = true});
    auto *service = m_recordingService();
    const auto finalPath = RecordingService::finalPathFor(filePath);
    // A path the service does not give a final name for ends the save with an empty result, and
    // nothing is deleted.
    if (!service || !finalPath) {
        qCWarning(lcRecordings).noquote() << "Failed to save recording:" << filePath << "is not a take's file";
        return done({});
    }
    if (!canAddMore()) {
        // A kept file would stay listed nowhere: the take is dropped, and the save fails.
        qCWarning(lcRecordings) << "Failed to add recording: the library is full";
        service->deleteFile(filePath);
        return done({});
    }
    const std::chrono::microseconds duration{durationUs};
    // The id comes from the final name: a final path ending in "recording_abc.m4a" gives
    // "recording_abc". A durationUs of zero or below is stored as one second.
    const CustomRecording recording{
        .id = QFileInfo(*finalPath).completeBaseName(),
        .name = trimmed,
        .filePath = *finalPath,
        .duration = duration > std::chrono::microseconds::zero() ? duration : std::chrono::seconds(1),
        .createdAt = currentLocalDateTime(),
        .volumeGain = volumeGain,
    };
    // Listed on disk first, then named: a list that cannot be written leaves
    // the take as it was, hidden, to be saved again or discarded.
    auto next = m_state;
    next.append(recording);
    // The recording is captured, so the rollback removes exactly its id even when other changes
    // arrived while the write was pending; if the notifier is gone, done is never called.
    replace(std::move(next), [self = QPointer(this), filePath, recording, done](const std::optional<StorageError> &error) {
        if (!self)
            return;
        auto *service = self->m_recordingService();
        std::optional<QString> kept;
        // keepTake is tried only after the list was written; an empty result means the file did
        // not get its final name.
        if (!error && service)
            kept = service->keepTake(filePath);
        if (kept)
            return done({.recording = recording});
        // One of the two steps failed, so the entry comes out again; this removal is written too,
        // with no callback.
        QList<CustomRecording> without;
        for (const auto &r : self->m_state) {
            if (r.id != recording.id)
                without.append(r);
        }
        self->replace(std::move(without));
        if (error) {
            qCWarning(lcRecordings).noquote() << "Failed to save recording: the list was not written:" << error->detail;
            return done({.takeKept = true, .cause = error->cause});
        }
        // A take that cannot be kept is not left behind, listed nowhere.
        if (service)
            service->deleteFile(filePath);
        done({});
    });
}

void RecordingsNotifier::replace(QList<CustomRecording> next, PreferencesStore::Done done)
{
    // The state is set and observers notified before the write starts, so readers see the new list
    // even if storing it fails later.
    m_state = std::move(next);
    emit stateChanged();
    _persist(std::move(done));
}

void RecordingsNotifier::_persist(PreferencesStore::Done done)
{
    if (!m_unreadableText)
        return writeList(std::move(done));
    // Every write requested during the keep-aside waits here; only the first request starts the
    // copy.
    m_afterKeepingAside.append(std::move(done));
    if (m_keepingAside)
        return; // the list is written once the unreadable text is safe
    m_keepingAside = true;
    // The key ends in the current milliseconds since the epoch, so each attempt uses a new key and
    // an earlier copy is not overwritten.
    const QString key = unreadableKeyPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
    m_store->setString(key, *m_unreadableText, [self = QPointer(this), key](const std::optional<StorageError> &error) {
        if (!self)
            return;
        self->m_keepingAside = false;
        const QList<PreferencesStore::Done> waiting = std::exchange(self->m_afterKeepingAside, {});
        if (error) {
            // Writing the list now would destroy the only copy; the next change tries again.
            qCWarning(lcRecordings).noquote() << "Failed to keep the unreadable recordings list:" << error->detail;
            for (const auto &done : waiting) {
                if (done)
                    done(error);
            }
            return;
        }
        qCWarning(lcRecordings).noquote() << "Kept the unreadable recordings list under" << key;
        // Cleared only after a successful copy, so later changes go straight to writeList.
        self->m_unreadableText.reset();
        // One write serves every waiting caller: writeList serialises m_state when it is called,
        // so the write carries the newest list, and each waiter receives its single result.
        self->writeList([waiting](const std::optional<StorageError> &error) {
            for (const auto &done : waiting) {
                if (done)
                    done(error);
            }
        });
    });
}

void RecordingsNotifier::writeList(PreferencesStore::Done done)
{
    // The list is serialised at call time, not when the write completes.
    m_store->setString(PrefKeys::customRecordings, writeRecordingList(m_state),
                       [done = std::move(done)](const std::optional<StorageError> &error) {
                           if (error)
                               qCWarning(lcRecordings).noquote() << "Failed to persist recordings:" << error->detail;
                           if (done)
                               done(error);
                       });
}

} // namespace vestrana
