#include "journal/journal.h"

#include "core/journal_text.h"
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
    , m_filePath(std::move(filePath))
    , m_options(options)
    , m_preferences(preferences)
    , m_model(new JournalListModel(&m_entries, this))
    // Optimistic until the file says otherwise: a session started while it
    // opens is queued behind the opening and logged.
    , m_writable(true)
    , m_today([] { return QDate::currentDate(); })
    , m_zone(QTimeZone::systemTimeZone())
{
    m_enabled = m_preferences ? m_preferences->getBool(PrefKeys::journalEnabled).value_or(true) : true;

    m_thread.setObjectName(QStringLiteral("journal"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    if (opening == Opening::Now)
        open();
}

void Journal::open()
{
    if (m_openRequested)
        return;
    m_openRequested = true;
    QMetaObject::invokeMethod(m_worker, [this, filePath = m_filePath, options = m_options] {
        m_store = std::make_unique<JournalStore>(filePath, options);
        const JournalStore::OpenResult result = m_store->open();
        QString error;
        const auto entries = m_store->loadAll(&error);
        if (!entries && result.status != JournalStore::Status::Unavailable)
            qCWarning(lcJournal).noquote() << "Failed to read the journal:" << error;
        QMetaObject::invokeMethod(this, [this, result, list = entries.value_or(QList<JournalEntry>{})] {
            onOpened(result, list);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

Journal::~Journal()
{
    // Everything asked before goes to the file first; then the thread ends.
    QMetaObject::invokeMethod(m_worker, [this] {
        m_store.reset();
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    m_thread.wait();
}

void Journal::post(std::function<void(JournalStore &)> job)
{
    open();
    QMetaObject::invokeMethod(m_worker, [this, job = std::move(job)] {
        // The store is made by the first job and dropped by the last.
        if (m_store)
            job(*m_store);
    }, Qt::QueuedConnection);
}

void Journal::flush()
{
    open();
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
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
    m_entries = entries + m_entries;
    m_model->endReset();
    emit statusChanged();
    entriesWereChanged();
}

void Journal::onWriteFailed(const QString &what, const QString &error)
{
    qCWarning(lcJournal).noquote() << "Failed to" << what << ":" << error;
    if (!m_writable)
        return;
    m_writable = false;
    qCWarning(lcJournal) << "Session logging is off for this run; sessions play on";
    emit statusChanged();
}

void Journal::entriesWereChanged()
{
    m_summary.reset();
    emit entriesChanged();
}

void Journal::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    if (m_preferences) {
        m_preferences->setBool(PrefKeys::journalEnabled, enabled, [](const std::optional<QString> &error) {
            if (error)
                qCWarning(lcJournal).noquote() << "Failed to save the journal switch:" << *error;
        });
    }
}

qsizetype Journal::indexOfKey(qint64 key) const
{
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
    Handle handle{-(++m_nextKey), std::make_shared<qint64>(0)};
    JournalEntry shown = entry;
    shown.id = handle.key;
    m_model->beginAppend();
    m_entries.append(shown);
    m_model->endAppend();
    entriesWereChanged();

    post([this, entry, handle](JournalStore &store) {
        QString error;
        const qint64 id = store.insert(entry, &error);
        *handle.rowId = id;
        QMetaObject::invokeMethod(this, [this, id, key = handle.key, error] {
            if (id == 0) {
                onWriteFailed(QStringLiteral("log a session"), error);
                return;
            }
            const qsizetype i = indexOfKey(key);
            m_rowIdOfKey.insert(key, id);
            if (i >= 0) {
                m_entries[i].id = id;
                m_model->changedAt(i);
            }
        }, Qt::QueuedConnection);
    });
    return handle;
}

void Journal::checkpoint(const Handle &handle, const JournalEntry &entry)
{
    if (!handle)
        return;
    if (const qsizetype i = indexOfKey(handle.key); i >= 0) {
        JournalEntry shown = entry;
        shown.id = m_entries.at(i).id;
        m_entries[i] = shown;
        m_model->changedAt(i);
        entriesWereChanged();
    }
    if (!m_writable)
        return;
    post([this, entry, rowId = handle.rowId](JournalStore &store) {
        if (*rowId == 0)
            return; // its insert failed and was reported
        JournalEntry stored = entry;
        stored.id = *rowId;
        QString error;
        if (!store.update(stored, &error)) {
            QMetaObject::invokeMethod(this, [this, error] { onWriteFailed(QStringLiteral("save a session's progress"), error); },
                                      Qt::QueuedConnection);
        }
    });
}

void Journal::add(const JournalEntry &entry)
{
    post([this, entry](JournalStore &store) {
        QList<JournalEntry> one{entry};
        QString error;
        const bool ok = store.insertAll(one, &error);
        QMetaObject::invokeMethod(this, [this, ok, error, stored = one.constFirst()] {
            if (!ok) {
                onWriteFailed(QStringLiteral("add a session"), error);
                return;
            }
            m_model->beginAppend();
            m_entries.append(stored);
            m_model->endAppend();
            entriesWereChanged();
        }, Qt::QueuedConnection);
    });
}

void Journal::deleteEntry(qint64 id)
{
    if (id <= 0)
        return; // an entry still being logged
    post([this, id](JournalStore &store) {
        QString error;
        const bool ok = store.remove(id, &error);
        QMetaObject::invokeMethod(this, [this, ok, id, error] {
            if (!ok) {
                qCWarning(lcJournal).noquote() << "Failed to delete a journal entry:" << error;
                return;
            }
            for (qsizetype i = 0; i < m_entries.size(); ++i) {
                if (m_entries.at(i).id == id) {
                    m_model->beginRemoveAt(i);
                    m_entries.removeAt(i);
                    m_model->endRemove();
                    entriesWereChanged();
                    break;
                }
            }
        }, Qt::QueuedConnection);
    });
}

void Journal::clear()
{
    post([this](JournalStore &store) {
        QString error;
        const bool ok = store.clear(&error);
        QMetaObject::invokeMethod(this, [this, ok, error] {
            if (!ok) {
                qCWarning(lcJournal).noquote() << "Failed to clear the journal:" << error;
                return;
            }
            qCInfo(lcJournal) << "Journal cleared";
            m_model->beginReset();
            m_entries.clear();
            m_model->endReset();
            entriesWereChanged();
        }, Qt::QueuedConnection);
    });
}

QUrl Journal::suggestedExportFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = QStringLiteral("jurnal-vestrana-%1.csv").arg(m_today().toString(Qt::ISODate));
    return QUrl::fromLocalFile(QDir(folder).filePath(name));
}

void Journal::exportCsv(const QUrl &file)
{
    if (!file.isLocalFile()) {
        qCWarning(lcJournal).noquote() << "Failed to export the journal: not a local file:" << file.toString();
        emit exportFinished(false, QStringLiteral("Exportul nu a reușit: locul ales nu este un fișier local."));
        return;
    }
    const QString path = file.toLocalFile();
    post([this, path](JournalStore &store) {
        QString error;
        const bool ok = store.exportCsv(path, &error);
        QMetaObject::invokeMethod(this, [this, ok, path, error] {
            if (!ok) {
                qCWarning(lcJournal).noquote() << "Failed to export the journal to" << path << ":" << error;
                emit exportFinished(false, QStringLiteral("Exportul nu a reușit: ") + error);
                return;
            }
            qCInfo(lcJournal).noquote() << "Journal exported to" << path;
            emit exportFinished(true, QStringLiteral("Jurnalul a fost salvat în ") + path);
        }, Qt::QueuedConnection);
    });
}

namespace {
QVariantMap totalsMap(const JournalTotals &t)
{
    using journal_text::count;
    const QString text = QStringList{count(t.sessions, QStringLiteral("sesiune"), QStringLiteral("sesiuni")),
                                     QStringLiteral("%1 min").arg(t.minutes()),
                                     count(t.repetitions, QStringLiteral("repetare"), QStringLiteral("repetări"))}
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
    if (!m_summary || m_summaryDate != today) {
        m_summary = summarize(m_entries, today, m_zone);
        m_summaryDate = today;
    }
    const JournalSummary &s = *m_summary;
    const auto days = [](int n) { return journal_text::count(n, QStringLiteral("zi"), QStringLiteral("zile")); };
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
