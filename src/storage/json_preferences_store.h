#pragma once

#include "storage/ordered_file_writer.h"
#include "storage/preferences_store.h"

#include <QJsonObject>
#include <QList>
#include <memory>

namespace vestrana {

// The preferences store on disk: one JSON object whose members keep their
// JSON type (integer number, boolean, string). Writes issued in one turn of
// the event loop become one replacement of the whole file, made atomically on
// a writer thread, so a crash leaves either the old or the new file, never
// half, and a slow disk never stalls the interface.
class JsonPreferencesStore final : public PreferencesStore
{
    Q_OBJECT
public:
    // Opens the file; an unreadable one is moved aside and the store starts empty.
    static std::unique_ptr<JsonPreferencesStore> open(const QString &filePath, QObject *parent = nullptr);
    // Writes what is pending before it goes; completions not yet run are dropped.
    ~JsonPreferencesStore() override;

    // The default location under the app's config folder.
    static QString defaultFilePath();

    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<QString> getString(const QString &key) const override;
    bool contains(const QString &key) const override;

    void setInt(const QString &key, qint64 value, Done done) override;
    void setBool(const QString &key, bool value, Done done) override;
    void setString(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;
    void apply(const QList<Change> &changes, Done done) override;

    // Blocks until every write issued so far is on disk and its completion has run.
    void waitForWrites();

    QString filePath() const { return m_filePath; }
    // Where an unreadable file was moved at open, if it was.
    QString setAsidePath() const { return m_setAsidePath; }
    // Every value as read or last set.
    const QJsonObject &values() const { return m_values; }
    // How many times the file was replaced (or a replacement failed).
    quint64 fileWriteCount() const { return m_writer.writeCount(); }

private:
    JsonPreferencesStore(const QString &filePath, QObject *parent);
    void load();
    void change(const QString &key, const std::optional<Value> &value);
    void queue(Done done);
    void flush();

    QString m_filePath;
    QString m_setAsidePath;
    QJsonObject m_values;
    QList<Done> m_pending;
    bool m_flushScheduled = false;
    OrderedFileWriter m_writer;
};

} // namespace vestrana
