/*
 * Keeps preferences in a QHash and completes every write from a zero-time single-shot timer, so
 * writes land on a later event-loop turn in call order. The single-key setters and remove() all go
 * through apply(). apply() checks the whole change list against failKeys before touching anything,
 * then records each change in values and writeLog and counts one write per call. Getters read
 * values at once.
 */
#include "fake_preferences_store.h"

#include <QTimer>
#include <algorithm>

namespace vestrana::test {

std::optional<qint64> FakePreferencesStore::getInt(const QString &key) const
{
    const QVariant v = values.value(key);
    // A value stored as another type, or no value at all (an invalid QVariant), reads as nullopt
    // rather than being converted.
    if (v.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return v.toLongLong();
}

std::optional<bool> FakePreferencesStore::getBool(const QString &key) const
{
    const QVariant v = values.value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> FakePreferencesStore::getString(const QString &key) const
{
    const QVariant v = values.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void FakePreferencesStore::setInt(const QString &key, qint64 value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void FakePreferencesStore::setBool(const QString &key, bool value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void FakePreferencesStore::setString(const QString &key, const QString &value, Done done)
{
    apply({{key, value}}, std::move(done));
}

void FakePreferencesStore::remove(const QString &key, Done done)
{
    apply({{key, std::nullopt}}, std::move(done));
}

void FakePreferencesStore::apply(const QList<Change> &changes, Done done)
{
    QTimer::singleShot(0, this, [this, changes, done = std::move(done)] {
        const bool fails = std::any_of(changes.cbegin(), changes.cend(), [this](const Change &change) {
            return std::any_of(failKeys.cbegin(), failKeys.cend(), [&change](const QString &k) {
                // Either an exact key, or a prefix for an entry ending in '*'. "a.*" is chopped to
                // "a." and so matches "a.b".
                return k == change.key || (k.endsWith(u'*') && change.key.startsWith(QStringView(k).chopped(1)));
            });
        });
        // One failing key fails the whole list before any change is applied, so values, writeLog
        // and writeCount stay untouched.
        if (fails) {
            if (done)
                done(StorageError{StorageCause::NoSpace, QStringLiteral("disk full")});
            return;
        }
        for (const Change &change : changes) {
            if (change.value) {
                const QVariant value = std::visit([](const auto &v) { return QVariant::fromValue(v); }, *change.value);
                values.insert(change.key, value);
                writeLog.append(change.key + QLatin1Char('=') + value.toString());
            } else {
                values.remove(change.key);
                writeLog.append(QLatin1Char('-') + change.key);
            }
        }
        ++writeCount;
        if (done)
            done(std::nullopt);
    });
}

} // namespace vestrana::test
