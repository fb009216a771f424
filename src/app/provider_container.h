#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class QQmlEngine;

namespace vestrana {

class ProviderContainer;

// Thrown when an entry that only the root scope can supply is read without it.
class UnimplementedProviderError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A named entry of the state container: how to make its value on first read.
// An entry without `create` has no usable default: the root scope overrides
// it. Entries are told apart by identity, so every read is typed by the entry
// itself, never looked up by its name.
template<typename T>
struct Provider {
    QString name;
    std::function<std::shared_ptr<T>(ProviderContainer &)> create;
};

// The application's shared state: entries created on first read and then kept,
// root overrides, and tear-down in reverse creation order.
class ProviderContainer : public QObject
{
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The entry's value, made on first read. An entry that needs an override
    // and has none throws; the root scope supplies its overrides before
    // anything reads, so this never reaches QML.
    template<typename T>
    T *read(const Provider<T> &provider)
    {
        const void *key = &provider;
        if (auto it = m_entries.find(key); it != m_entries.end())
            return static_cast<T *>(it->second.get());
        std::shared_ptr<T> value;
        if (auto o = m_overrides.find(key); o != m_overrides.end())
            value = std::static_pointer_cast<T>(o->second());
        else if (provider.create)
            value = provider.create(*this);
        else
            throw UnimplementedProviderError(missingMessage(provider.name));
        T *raw = value.get();
        m_entries.emplace(key, std::shared_ptr<void>(value));
        m_order.append(key);
        return raw;
    }

    // Root-scope override: the entry yields this value instead of its default.
    template<typename T>
    void overrideWithValue(const Provider<T> &provider, std::shared_ptr<T> value)
    {
        m_overrides[&provider] = [value] { return std::shared_ptr<void>(value); };
    }

    // A value owned elsewhere that outlives the container.
    template<typename T>
    void overrideWithUnowned(const Provider<T> &provider, T *value)
    {
        overrideWithValue(provider, std::shared_ptr<T>(value, [](T *) {}));
    }

    // The entry can be read: it has a default or an override.
    template<typename T>
    bool canRead(const Provider<T> &provider) const
    {
        return m_entries.contains(&provider) || m_overrides.contains(&provider) || bool(provider.create);
    }

    template<typename T>
    bool exists(const Provider<T> &provider) const
    {
        return m_entries.contains(&provider);
    }

    // Runs at tear-down, newest first, before any entry is released.
    void onDispose(std::function<void()> hook);

    // Tears down every entry now, newest first.
    void dispose();

    // The container that QML singletons of this engine come from.
    void attach(QQmlEngine *engine);
    static ProviderContainer *of(QQmlEngine *engine);

private:
    static std::string missingMessage(const QString &name);

    std::map<const void *, std::shared_ptr<void>> m_entries;
    std::map<const void *, std::function<std::shared_ptr<void>()>> m_overrides;
    QList<const void *> m_order;
    QList<std::function<void()>> m_disposeHooks;
};

} // namespace vestrana
