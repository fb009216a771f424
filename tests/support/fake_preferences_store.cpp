#include "fake_preferences_store.h"

#include <QTimer>
#include <algorithm>

namespace vestrana::test {

std::optional<qint64> FakePreferencesStore::getInt(const QString &key) const
{
    const QVariant v = values.value(key);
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
    write(key, QVariant::fromValue(value), std::move(done));
}

void FakePreferencesStore::setBool(const QString &key, bool value, Done done)
{
    write(key, QVariant(value), std::move(done));
}

void FakePreferencesStore::setString(const QString &key, const QString &value, Done done)
{
    write(key, QVariant(value), std::move(done));
}

void FakePreferencesStore::remove(const QString &key, Done done)
{
    write(key, QVariant(), std::move(done));
}

void FakePreferencesStore::write(const QString &key, const QVariant &value, Done done)
{
    QTimer::singleShot(0, this, [this, key, value, done = std::move(done)] {
        const bool fails = std::any_of(failKeys.cbegin(), failKeys.cend(), [&key](const QString &k) {
            return k == key || (k.endsWith(u'*') && key.startsWith(QStringView(k).chopped(1)));
        });
        if (fails) {
            if (done)
                done(QStringLiteral("disk full"));
            return;
        }
        if (value.isValid()) {
            values.insert(key, value);
            writeLog.append(key + QLatin1Char('=') + value.toString());
        } else {
            values.remove(key);
            writeLog.append(QLatin1Char('-') + key);
        }
        if (done)
            done(std::nullopt);
    });
}

} // namespace vestrana::test
