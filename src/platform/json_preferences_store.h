#pragma once

#include "platform/preferences_store.h"

#include <QJsonObject>
#include <QList>
#include <memory>

namespace vestrana {

// The preferences store on disk: one JSON object whose members keep their
// JSON type (integer number, boolean, string). Every flush replaces the file
// atomically, so a crash leaves either the old or the new file, never half.
class JsonPreferencesStore final : public PreferencesStore
{
    Q_OBJECT
public:
    // Opens the file; an unreadable one is moved aside and the store starts empty.
    static std::unique_ptr<JsonPreferencesStore> open(const QString &filePath, QObject *parent = nullptr);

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

    QString filePath() const { return m_filePath; }
    // Where an unreadable file was moved at open, if it was.
    QString setAsidePath() const { return m_setAsidePath; }

private:
    JsonPreferencesStore(const QString &filePath, QObject *parent);
    void load();
    void write(const QString &key, const QJsonValue &value, Done done);
    void flush();

    QString m_filePath;
    QString m_setAsidePath;
    QJsonObject m_values;
    QList<Done> m_pending;
    bool m_flushScheduled = false;
};

} // namespace vestrana
