#pragma once

#include <QList>
#include <QObject>
#include "core/storage_error.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace vestrana {

// Typed key-value store. Reads are synchronous; writes complete later, in the
// order they were issued, and report the error's cause on failure.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<StorageError> &error)>;
    using Value = std::variant<qint64, bool, QString>;
    // One key's new value; no value removes the key.
    struct Change {
        QString key;
        std::optional<Value> value;
    };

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
    // Several keys as one write: after a crash the store holds all of the
    // changes or none of them.
    virtual void apply(const QList<Change> &changes, Done done) = 0;
};

} // namespace vestrana
