#pragma once

#include "core/journal_entry.h"
#include "core/journal_stats.h"
#include "core/worker_thread.h"
#include "journal/journal_list_model.h"
#include "storage/journal_store.h"
#include "storage/journal_worker.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class PreferencesStore;

namespace PrefKeys {
inline const QString journalEnabled = QStringLiteral("journal_enabled");
}

// The practice journal as the app sees it: every entry in memory for the
// screen, and the SQLite file behind it on a worker thread of its own, so a
// write is never heard in the audio nor felt in the interface. The worker
// gets copies of entries and answers with signals; what is shown here is
// only ever changed here, on the GUI thread.
class Journal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY statusChanged)
    Q_PROPERTY(bool writable READ writable NOTIFY statusChanged)
    Q_PROPERTY(bool readable READ readable NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(vestrana::JournalListModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList heatMap READ heatMap NOTIFY entriesChanged)
public:
    // A session being logged; the worker keeps its row id under this key.
    struct Handle {
        qint64 key = 0;
        explicit operator bool() const { return key != 0; }
    };

    enum class Opening { Now, OnRequest };

    // OnRequest leaves the file closed until open() or the first operation.
    Journal(QString filePath, PreferencesStore *preferences, JournalStore::Options options = {},
            Opening opening = Opening::Now, QObject *parent = nullptr);
    ~Journal() override;

    static Journal *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool loaded() const { return m_loaded; }
    bool writable() const { return m_writable; }
    bool readable() const { return m_readable; }
    // Whether a session started now would be logged.
    bool logging() const { return m_enabled && m_writable; }
    int count() const { return int(m_entries.size()); }
    JournalListModel *sessions() const { return m_model; }
    QVariantMap summary();
    QVariantList heatMap();

    // Opens the file on the worker thread; later calls do nothing.
    void open();

    // Oldest first (the list shows them newest first).
    const QList<JournalEntry> &entries() const { return m_entries; }

    // Logging: a new open entry, then its progress and its end.
    Handle begin(const JournalEntry &entry);
    void checkpoint(const Handle &handle, const JournalEntry &entry);

    // A finished entry written as it is (imports, benchmarks, tests).
    void add(const JournalEntry &entry);

    Q_INVOKABLE void deleteEntry(qint64 id);
    Q_INVOKABLE void clear();
    // Reports through exportFinished. Takes a chooser's answer as it comes:
    // a file:// address (the desktop's chooser) or a plain path (Qt's own);
    // a name without ".csv" gets it.
    Q_INVOKABLE void exportCsv(const QUrl &file);
    // The file an export to that answer writes, if one is there already (else empty).
    Q_INVOKABLE QString existingExportFile(const QUrl &file) const;
    // The local file an export to that answer writes; empty for anything else.
    static QString exportPath(const QUrl &file);
    // Where the file chooser starts: today's file in the documents folder (home without one).
    Q_INVOKABLE QUrl suggestedExportFile() const;

    // Waits until the worker has done everything asked so far and its answers are applied.
    void flush();

    // What the statistics call today and the zone they date entries in; tests pin them.
    void setCalendar(std::function<QDate()> today, QTimeZone zone);

signals:
    void enabledChanged();
    void statusChanged();
    void entriesChanged();
    void exportFinished(bool ok, const QString &message);

private:
    void onOpened(const JournalStore::OpenResult &result, const QList<JournalEntry> &entries);
    void onBegun(qint64 key, qint64 id, const QString &error);
    void onCheckpointFailed(const QString &error);
    void onAdded(bool ok, const JournalEntry &stored, const QString &error);
    void onRemoved(qint64 id, bool ok, const QString &error);
    void onCleared(bool ok, const QString &error);
    void onExported(const QString &path, bool ok, const StorageError &error);
    void onWriteFailed(const QString &what, const QString &error);
    qsizetype indexOfKey(qint64 key) const;
    void entriesWereChanged();

    bool m_openRequested = false;
    WorkerThread<JournalWorker> m_store;
    PreferencesStore *m_preferences;
    QList<JournalEntry> m_entries;
    JournalListModel *m_model;
    bool m_enabled = true;
    bool m_loaded = false;
    bool m_writable = false;
    bool m_readable = false;
    qint64 m_nextKey = 0;
    // Open entries' temporary ids until the worker reports their row ids.
    QHash<qint64, qint64> m_rowIdOfKey;
    std::function<QDate()> m_today;
    QTimeZone m_zone;
    std::optional<JournalSummary> m_summary;
    QDate m_summaryDate;
};

} // namespace vestrana
