#pragma once

#include "storage/preferences_store.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

namespace vestrana::test {

// In-memory store whose writes complete on the next event-loop turn, in order.
// A key listed in failKeys, or starting with an entry there that ends in
// "*", makes its writes fail as on a full disk ("disk full"); a change of several keys then
// fails whole, as on disk.
class FakePreferencesStore final : public PreferencesStore
{
    Q_OBJECT
public:
    using PreferencesStore::PreferencesStore;

    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<QString> getString(const QString &key) const override;
    bool contains(const QString &key) const override { return values.contains(key); }

    void setInt(const QString &key, qint64 value, Done done) override;
    void setBool(const QString &key, bool value, Done done) override;
    void setString(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;
    void apply(const QList<Change> &changes, Done done) override;

    QHash<QString, QVariant> values; // qint64, bool or QString
    QStringList writeLog;            // "key=value" or "-key", in completion order
    QStringList failKeys;
    int writeCount = 0;              // completed writes, one per call

};

} // namespace vestrana::test
