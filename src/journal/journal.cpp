/*
 * Keeps the in-memory list of practice sessions behind the journal list model and passes every
 * change to a JournalStore worker on a low-priority thread, whose results come back to the
 * on-handlers below. Unless asked to open now, the file opens on the first request of any kind,
 * and entries begun before it finishes are shown at once and kept after the loaded ones. A session
 * being logged gets a negative key that serves as its id until the worker reports the row id; from
 * then on indexOfKey maps the key to that id. The first failed write turns logging off for the run
 * while sessions still play. summary and heatMap are computed from the entries and cached until
 * the entries or the day change.
 */
#include "journal/journal.h"

#include "core/failure_text.h"
#include "core/journal_text.h"
#include "core/romanian_count.h"
#include "journal/journal_list_model.h"
#include "storage/preferences_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcJournal, "Journal")

namespace vestrana {

Journal::Journal(QString filePath, PreferencesStore *preferences, JournalStore::Options options, Opening opening,
                 QObject *parent)
    : QObject(parent)
    , m_store(QStringLiteral("journal"), QThread::LowPriority, std::move(filePath), options)
    , m_preferences(preferences)
    , m_model(new JournalListModel(&m_entries, this))
    // Optimistic until the file says otherwise: a session started while it
    // opens is queued behind the opening and logged.
    , m_writable(true)
    , m_today([] { return QDate::currentDate(); })
    , m_zone(QTimeZone::systemTimeZone())
{
    // Without a store or a saved switch, the journal starts enabled.
    m_enabled = m_preferences ? m_preferences->getBool(PrefKeys::journalEnabled).value_or(true) : true;

    // Each worker result is queued to the matching handler of this object.
    m_store.connect(&JournalWorker::opened, this, &Journal::onOpened);
    m_store.connect(&JournalWorker::begun, this, &Journal::onBegun);
    m_store.connect(&JournalWorker::checkpointFailed, this, &Journal::onCheckpointFailed);
    m_store.connect(&JournalWorker::added, this, &Journal::onAdded);
    m_store.connect(&JournalWorker::removed, this, &Journal::onRemoved);
    m_store.connect(&JournalWorker::cleared, this, &Journal::onCleared);
    m_store.connect(&JournalWorker::exported, this, &Journal::onExported);
    if (opening == Opening::Now)
        open();
}

void Journal::open()
{
    // Every entry point calls this, but only the first call queues the worker's open.
    if (m_openRequested)
        return;
    m_openRequested = true;
    m_store.call(&JournalWorker::open);
}

Journal::~Journal()
{
    // Everything asked before goes to the file first; then the thread ends.
    m_store.stop();
}

void Journal::flush()
{
    open();
    m_store.sync();
    // sync only waits for the worker; its results still sit as queued calls for this object, and
    // sending them here runs the handlers before flush returns.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void Journal::setCalendar(std::function<QDate()> today, QTimeZone zone)
{
    m_today = std::move(today);
    m_zone = zone;
    m_model->setZone(zone);
    entriesWereChanged();
}

void Journal::onOpened(const JournalStore::OpenResult &result, const QList<JournalEntry> &entries)
{
    // ReadOnly still shows the history, but like every status other than Ready it turns logging
    // off.
    m_readable = result.status == JournalStore::Status::Ready || result.status == JournalStore::Status::ReadOnly;
    if (result.status != JournalStore::Status::Ready && m_writable) {
        m_writable = false;
        qCWarning(lcJournal) << "Session logging is off for this run";
    }
    m_loaded = true;
    if (result.interrupted > 0)
        qCInfo(lcJournal) << "Marked" << result.interrupted << "session(s) cut short by the last run as interrupted";
    // Entries begun while the file opened were written after it was read.
    m_model->beginReset();
    // Entries begun during the opening keep their temporary negative ids here, which onBegun then
    // replaces.
    m_entries = entries + m_entries;
    m_model->endReset();
    emit statusChanged();
    entriesWereChanged();
}

void Journal::onWriteFailed(const QString &what, const QString &error)
{
    qCWarning(lcJournal).noquote() << "Failed to" << what << ":" << error;
    // Only the first failure turns logging off and notifies; later ones are only logged.
    if (!m_writable)
        return;
    m_writable = false;
    qCWarning(lcJournal) << "Session logging is off for this run; sessions play on";
    emit statusChanged();
}

void Journal::entriesWereChanged()
{
    // Dropping the cache makes the next summary or heatMap recompute.
    m_summary.reset();
    emit entriesChanged();
}

void Journal::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    // The switch takes effect at once; saving it is asynchronous, and a failure is only logged.
    if (m_preferences) {
        m_preferences->setBool(PrefKeys::journalEnabled, enabled, [](const std::optional<StorageError> &error) {
            if (error)
                qCWarning(lcJournal).noquote() << "Failed to save the journal switch:" << error->detail;
        });
    }
}

qsizetype Journal::indexOfKey(qint64 key) const
{
    // A key not yet mapped is looked up as itself, the negative id its row shows until onBegun.
    // Example: begin gives key -1 and a row with id -1; after onBegun(-1, 42) the map sends -1 to
    // 42, so a later checkpoint with key -1 finds the row with id 42.
    const qint64 id = m_rowIdOfKey.value(key, key);
    // The entries being logged sit at the end.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).id == id)
            return i;
    }
    return -1;
}

Journal::Handle Journal::begin(const JournalEntry &entry)
{
    if (!logging())
        return {};
    // Keys count down from -1, so they never equal the positive row ids that deleteEntry accepts.
    const Handle handle{-(++m_nextKey)};
    JournalEntry shown = entry;
    shown.id = handle.key;
    m_model->beginAppend();
    m_entries.append(shown);
    m_model->endAppend();
    entriesWereChanged();

    // The row is shown before the worker writes it, so the list updates even while the file is
    // still opening.
    open();
    m_store.call(&JournalWorker::begin, handle.key, entry);
    return handle;
}

void Journal::onBegun(qint64 key, qint64 id, const QString &error)
{
    // A zero id means the worker could not write the row.
    if (id == 0) {
        onWriteFailed(QStringLiteral("log a session"), error);
        return;
    }
    // The row is found before the mapping is stored, while it still carries the negative key as
    // its id.
    const qsizetype i = indexOfKey(key);
    m_rowIdOfKey.insert(key, id);
    if (i >= 0) {
        m_entries[i].id = id;
        m_model->changedAt(i);
    }
}

void Journal::onCheckpointFailed(const QString &error)
{
    onWriteFailed(QStringLiteral("save a session's progress"), error);
}

void Journal::checkpoint(const Handle &handle, const JournalEntry &entry)
{
    // The empty handle that begin returns while not logging has no row and nothing in the store.
    if (!handle)
        return;
    if (const qsizetype i = indexOfKey(handle.key); i >= 0) {
        JournalEntry shown = entry;
        // The row keeps the id it already has, the temporary key or the stored id, not whatever id
        // entry carries.
        shown.id = m_entries.at(i).id;
        m_entries[i] = shown;
        m_model->changedAt(i);
        entriesWereChanged();
    }
    // Once writing has failed, the list still follows the progress but the file no longer does.
    if (!m_writable)
        return;
    open();
    m_store.call(&JournalWorker::checkpoint, handle.key, entry);
}

void Journal::add(const JournalEntry &entry)
{
    open();
    // Unlike begin, this shows no row until the worker confirms it in onAdded, with the id it was
    // stored under.
    m_store.call(&JournalWorker::add, entry);
}

void Journal::onAdded(bool ok, const JournalEntry &stored, const QString &error)
{
    if (!ok) {
        onWriteFailed(QStringLiteral("add a session"), error);
        return;
    }
    m_model->beginAppend();
    m_entries.append(stored);
    m_model->endAppend();
    entriesWereChanged();
}

void Journal::deleteEntry(qint64 id)
{
    if (id <= 0)
        return; // an entry still being logged
    open();
    m_store.call(&JournalWorker::remove, id);
}

void Journal::onRemoved(qint64 id, bool ok, const QString &error)
{
    if (!ok) {
        qCWarning(lcJournal).noquote() << "Failed to delete a journal entry:" << error;
        return;
    }
    // Only the first row with that id is removed.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id == id) {
            m_model->beginRemoveAt(i);
            m_entries.removeAt(i);
            m_model->endRemove();
            entriesWereChanged();
            break;
        }
    }
}

void Journal::clear()
{
    open();
    m_store.call(&JournalWorker::clear);
}

void Journal::onCleared(bool ok, const QString &error)
{
    if (!ok) {
        qCWarning(lcJournal).noquote() << "Failed to clear the journal:" << error;
        return;
    }
    qCInfo(lcJournal) << "Journal cleared";
    m_model->beginReset();
    m_entries.clear();
    m_model->endReset();
    entriesWereChanged();
}

QUrl Journal::suggestedExportFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is used only when it exists as a folder; otherwise the home folder is.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The date comes from m_today, so a calendar set through setCalendar also names the file.
    const QString name = QStringLiteral("jurnal-vestrana-%1.csv").arg(m_today().toString(Qt::ISODate));
    return QUrl::fromLocalFile(QDir(folder).filePath(name));
}

QString Journal::exportPath(const QUrl &file)
{
    QString path;
    if (file.isLocalFile())
        path = file.toLocalFile();
    else if (file.scheme().isEmpty() && QDir::isAbsolutePath(file.path()))
        path = file.path();
    const QFileInfo info(path);
    // A directory, or a path that ends in a separator, names no file to write.
    if (path.isEmpty() || info.fileName().isEmpty() || info.isDir())
        return {};
    // The suffix check ignores case, so a name such as jurnal.CSV is kept as it is.
    if (!info.fileName().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QLatin1String(".csv");
    return QDir::cleanPath(path);
}

QString Journal::existingExportFile(const QUrl &file) const
{
    const QString path = exportPath(file);
    // Empty both for an unusable location and for a file that does not exist yet.
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

void Journal::exportCsv(const QUrl &file)
{
    const QString path = exportPath(file);
    // Such a location is rejected here, before it reaches the worker, with the message the user
    // sees.
    if (path.isEmpty()) {
        qCWarning(lcJournal).noquote() << "Failed to export the journal: not a local file:" << file.toString();
        emit exportFinished(false, QStringLiteral("Exportul nu a reușit: locul ales nu este un fișier local."));
        return;
    }
    open();
    m_store.call(&JournalWorker::exportCsv, path);
}

void Journal::onExported(const QString &path, bool ok, const StorageError &error)
{
    if (!ok) {
        qCWarning(lcJournal).noquote() << "Failed to export the journal to" << path << ":" << error.detail;
        emit exportFinished(false, failure_text::exportFailed(error.cause));
        return;
    }
    qCInfo(lcJournal).noquote() << "Journal exported to" << path;
    emit exportFinished(true, QStringLiteral("Jurnalul a fost salvat în ") + path);
}

namespace {
QVariantMap totalsMap(const JournalTotals &t)
{
    // The three counts are joined with " · ", each worded by the romanian helpers.
    const QString text = QStringList{romanian::sessions(t.sessions), QStringLiteral("%1 min").arg(t.minutes()),
                                     romanian::repetitions(t.repetitions)}
                             .join(QStringLiteral(" · "));
    return {
        {QStringLiteral("sessions"), t.sessions},
        {QStringLiteral("minutes"), t.minutes()},
        {QStringLiteral("repetitions"), t.repetitions},
        {QStringLiteral("text"), text},
    };
}
} // namespace

QVariantMap Journal::summary()
{
    const QDate today = m_today();
    // Recomputed when the entries changed, which resets the cache, or when the day has turned
    // since the last call, so a streak can end at midnight without any change to the entries.
    if (!m_summary || m_summaryDate != today) {
        m_summary = summarize(m_entries, today, m_zone);
        m_summaryDate = today;
    }
    const JournalSummary &s = *m_summary;
    const auto days = [](int n) { return romanian::days(n); };
    return {
        {QStringLiteral("currentStreak"), s.currentStreak},
        {QStringLiteral("currentStreakText"), days(s.currentStreak)},
        {QStringLiteral("longestStreak"), s.longestStreak},
        {QStringLiteral("longestStreakText"), days(s.longestStreak)},
        {QStringLiteral("week"), totalsMap(s.week)},
        {QStringLiteral("month"), totalsMap(s.month)},
        {QStringLiteral("allTime"), totalsMap(s.allTime)},
    };
}

QVariantList Journal::heatMap()
{
    // Fills or refreshes m_summary, which the loop below reads.
    summary();
    const QDate today = m_today();
    QVariantList cells;
    cells.reserve(m_summary->heatMap.size());
    for (const JournalDay &d : m_summary->heatMap) {
        const int minutes = d.minutes();
        // Shades by practised minutes; any practice at all shows.
        const int level = d.playedMs <= 0 ? 0 : minutes < 5 ? 1 : minutes < 15 ? 2 : minutes < 30 ? 3 : 4;
        cells.append(QVariantMap{
            {QStringLiteral("date"), d.date.toString(Qt::ISODate)},
            {QStringLiteral("label"), QString(journal_text::date(d.date) + QStringLiteral(": %1 min").arg(minutes))},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("level"), level},
            {QStringLiteral("future"), d.future},
            {QStringLiteral("today"), d.date == today},
        });
    }
    return cells;
}

} // namespace vestrana
