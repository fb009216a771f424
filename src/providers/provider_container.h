#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QQmlEngine;

namespace vestrana {

class ProviderContainer;

// A named entry of the state container: how to make its value on first read.
template<typename T>
struct Provider {
    QString name;
    std::function<std::shared_ptr<T>(ProviderContainer &)> create;
};

// Thrown when an entry that only start-up can supply is read without it.
class UnimplementedProviderError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The application's shared state: entries created on first read and then kept,
// root overrides, and tear-down in reverse creation order.
class ProviderContainer : public QObject
{
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    template<typename T>
    T *read(const Provider<T> &provider)
    {
        if (auto it = m_entries.constFind(provider.name); it != m_entries.cend())
            return static_cast<T *>(it->get());
        std::shared_ptr<T> value;
        if (auto o = m_overrides.constFind(provider.name); o != m_overrides.cend())
            value = std::static_pointer_cast<T>((*o)(*this));
        else
            value = provider.create(*this);
        T *raw = value.get();
        m_entries.insert(provider.name, std::shared_ptr<void>(value));
        m_order.append(provider.name);
        return raw;
    }

    // Root-scope override: the entry yields this value instead of its default.
    template<typename T>
    void overrideWithValue(const Provider<T> &provider, std::shared_ptr<T> value)
    {
        m_overrides.insert(provider.name, [value](ProviderContainer &) { return std::shared_ptr<void>(value); });
    }

    // A value owned elsewhere that outlives the container.
    template<typename T>
    void overrideWithUnowned(const Provider<T> &provider, T *value)
    {
        overrideWithValue(provider, std::shared_ptr<T>(value, [](T *) {}));
    }

    bool exists(const QString &name) const { return m_entries.contains(name); }

    // Runs at tear-down, before the entries created after it are released.
    void onDispose(std::function<void()> hook);

    // Tears down every entry now, newest first.
    void dispose();

    // The container that QML singletons of this engine come from.
    void attach(QQmlEngine *engine);
    static ProviderContainer *of(QQmlEngine *engine);

private:
    QHash<QString, std::shared_ptr<void>> m_entries;
    QHash<QString, std::function<std::shared_ptr<void>(ProviderContainer &)>> m_overrides;
    QList<QString> m_order;
    QList<std::function<void()>> m_disposeHooks;
};

} // namespace vestrana
