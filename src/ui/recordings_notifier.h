#pragma once

#include "core/custom_recording.h"
#include "storage/preferences_store.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class RecordingService;
class SessionConfigNotifier;

// The user's recordings in the order they were made, at most ten, stored as
// one JSON array under "custom_recordings". Every change replaces the list
// whole, notifies and writes the complete list; writes are applied in order,
// so the last one holds the newest list.
class RecordingsNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<vestrana::CustomRecording> recordings READ recordings NOTIFY stateChanged)
    Q_PROPERTY(bool canAddMore READ canAddMore NOTIFY stateChanged)
public:
    RecordingsNotifier(PreferencesStore *store, std::function<SessionConfigNotifier *()> sessionConfig,
                       std::function<RecordingService *()> recordingService, QObject *parent = nullptr);

    static RecordingsNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const QList<CustomRecording> &recordings() const { return m_state; }
    bool canAddMore() const;
    Q_INVOKABLE QString nextDefaultName() const;
    // "{m}:{ss}", as the list and the recording sheet show lengths.
    std::optional<CustomRecording> find(const QString &id) const;

    // Ignored when the library is full.
    Q_INVOKABLE void add(const vestrana::CustomRecording &recording);
    // The name is stored as given.
    Q_INVOKABLE void rename(const QString &id, const QString &name);
    // Clears the configured formula when it is this recording, deletes the
    // file, then removes the entry.
    Q_INVOKABLE void deleteRecording(const QString &id);
    // What a save came to: the new recording, or why there is none.
    struct SaveResult {
        std::optional<CustomRecording> recording;
        // On failure: the take's file is still there and can be saved again.
        bool takeKept = false;
        // On failure: why the list could not be written, when that was it.
        std::optional<StorageCause> cause;
    };
    using SaveDone = std::function<void(const SaveResult &result)>;
    // Saves a stopped take under the trimmed name: writes the list with it,
    // then gives its hidden take file its final "recording_*.m4a" name; its id
    // is that name without ".m4a", a duration of zero counts as one second.
    // A list that cannot be written lists nothing and keeps the take as it
    // was; a full library or a file that cannot be renamed deletes the take.
    // A blank name or no file saves nothing and keeps the take.
    void saveTake(const QString &name, const QString &filePath, qint64 durationUs, double volumeGain,
                  SaveDone done);

    static QString unreadableKeyPrefix();

signals:
    void stateChanged();

private:
    QList<CustomRecording> load();
    void replace(QList<CustomRecording> next, PreferencesStore::Done done = {});
    void _persist(PreferencesStore::Done done);
    void writeList(PreferencesStore::Done done);

    PreferencesStore *m_store;
    std::function<SessionConfigNotifier *()> m_sessionConfig;
    std::function<RecordingService *()> m_recordingService;
    QList<CustomRecording> m_state;
    // The stored text that could not be read; copied to another key before
    // the first write replaces it.
    std::optional<QString> m_unreadableText;
    bool m_keepingAside = false;
    // Writes waiting for the unreadable text to be kept aside.
    QList<PreferencesStore::Done> m_afterKeepingAside;
};

// The default name's number: the largest "Înregistrare N" plus one.
QString nextDefaultRecordingName(const QList<CustomRecording> &recordings);

} // namespace vestrana
