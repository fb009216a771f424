#include "storage/json_preferences_store.h"

#include "storage/preferences_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPrefs, "PreferencesStore")

namespace vestrana {

std::unique_ptr<JsonPreferencesStore> JsonPreferencesStore::open(const QString &filePath, QObject *parent)
{
    std::unique_ptr<JsonPreferencesStore> store(new JsonPreferencesStore(filePath, parent));
    store->load();
    return store;
}

QString JsonPreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.json");
}

JsonPreferencesStore::JsonPreferencesStore(const QString &filePath, QObject *parent)
    : PreferencesStore(parent)
    , m_filePath(filePath)
    , m_writer(filePath)
{
}

JsonPreferencesStore::~JsonPreferencesStore()
{
    // A change made just before quitting (the window's size, say) still lands.
    flush();
}

void JsonPreferencesStore::load()
{
    preferences_file::Contents contents = preferences_file::read(m_filePath);
    const QString error = contents.error;
    m_values = std::move(contents.values);
    if (error.isEmpty())
        return;

    // Keep the unreadable file for recovery; the next write must not replace it.
    // rename() never replaces: a name taken already (a second unreadable file
    // within the same millisecond) gets a counter instead of failing.
    const QString stem = m_filePath + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = stem + u'-' + QString::number(n);
    if (QFile::rename(m_filePath, aside)) {
        m_setAsidePath = aside;
        qCWarning(lcPrefs).noquote() << "Failed to read preferences:" << error
                                     << "- starting from defaults, unreadable file kept as" << aside;
    } else {
        qCWarning(lcPrefs).noquote() << "Failed to read preferences:" << error
                                     << "- and it could not be moved aside; starting from defaults";
    }
}

std::optional<qint64> JsonPreferencesStore::getInt(const QString &key) const
{
    return preferences_file::intValue(m_values, key);
}

std::optional<bool> JsonPreferencesStore::getBool(const QString &key) const
{
    return preferences_file::boolValue(m_values, key);
}

std::optional<QString> JsonPreferencesStore::getString(const QString &key) const
{
    return preferences_file::stringValue(m_values, key);
}

bool JsonPreferencesStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

void JsonPreferencesStore::setInt(const QString &key, qint64 value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void JsonPreferencesStore::setBool(const QString &key, bool value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void JsonPreferencesStore::setString(const QString &key, const QString &value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void JsonPreferencesStore::remove(const QString &key, Done done)
{
    apply({{key, std::nullopt}}, std::move(done));
}

void JsonPreferencesStore::apply(const QList<Change> &changes, Done done)
{
    // The in-memory object changes in issue order; one flush then writes all
    // changes issued so far, so the file always ends with the newest values.
    for (const Change &c : changes)
        change(c.key, c.value);
    queue(std::move(done));
}

void JsonPreferencesStore::change(const QString &key, const std::optional<Value> &value)
{
    if (!value) {
        m_values.remove(key);
        return;
    }
    m_values.insert(key, std::visit([](const auto &v) { return QJsonValue(v); }, *value));
}

void JsonPreferencesStore::queue(Done done)
{
    m_pending.append(std::move(done));
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &JsonPreferencesStore::flush);
    }
}

void JsonPreferencesStore::flush()
{
    if (!m_flushScheduled)
        return;
    m_flushScheduled = false;
    // Qt's reader drops a U+FEFF written as itself at the start of a string
    // (it takes it for a byte-order mark); as an escape it reads back. Its
    // bytes can stand for nothing else, and only inside strings.
    QByteArray contents = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    contents.replace("\xEF\xBB\xBF", "\\ufeff");
    m_writer.submit(std::move(contents),
                    [waiting = std::exchange(m_pending, {})](const std::optional<StorageError> &error) {
                        // The values stay in memory: the next write carries them again.
                        if (error)
                            qCWarning(lcPrefs).noquote() << "Failed to write preferences:" << error->detail;
                        for (const Done &done : waiting) {
                            if (done)
                                done(error);
                        }
                    });
}

void JsonPreferencesStore::waitForWrites()
{
    flush();
    m_writer.waitForWrites();
}

} // namespace vestrana
