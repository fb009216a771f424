#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vestrana {

// Typed key-value store. Reads are synchronous; writes complete later, in the
// order they were issued, and report an error text on failure.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<QString> &error)>;

    using QObject::QObject;
    ~PreferencesStore() override = default;

    // Each getter yields nothing when the key is absent or holds another type.
    virtual std::optional<qint64> getInt(const QString &key) const = 0;
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;

    virtual void setInt(const QString &key, qint64 value, Done done) = 0;
    virtual void setBool(const QString &key, bool value, Done done) = 0;
    virtual void setString(const QString &key, const QString &value, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};

} // namespace vestrana
