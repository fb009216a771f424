/*
 * Implements the non-template parts of the container: tear-down, dispose hooks, the error text for
 * an entry left without an override, and the link to a QML engine through a dynamic property on
 * the engine.
 */
#include "app/provider_container.h"

#include <QQmlEngine>

namespace vestrana {

namespace {
const char *const containerProperty = "_vestranaContainer";
}

ProviderContainer::ProviderContainer(QObject *parent)
    : QObject(parent)
{
}

ProviderContainer::~ProviderContainer()
{
    dispose();
}

std::string ProviderContainer::missingMessage(const QString &name)
{
    return QString(name + u" must be overridden in the root scope of the state container").toStdString();
}

void ProviderContainer::onDispose(std::function<void()> hook)
{
    m_disposeHooks.append(std::move(hook));
}

void ProviderContainer::dispose()
{
    // Hooks all run before any entry is released, newest first; a hook added while another runs is
    // also taken by this loop.
    while (!m_disposeHooks.isEmpty())
        m_disposeHooks.takeLast()();
    while (!m_order.isEmpty()) {
        // Reverse creation order: an entry is released before the entries it read while being
        // made.
        const void *key = m_order.takeLast();
        // Released before it leaves the map: its destructor may still read the container.
        if (auto it = m_entries.find(key); it != m_entries.end())
            it->second.reset();
        m_entries.erase(key);
    }
}

void ProviderContainer::attach(QQmlEngine *engine)
{
    engine->setProperty(containerProperty, QVariant::fromValue<QObject *>(this));
}

ProviderContainer *ProviderContainer::of(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // Null for a null engine, an engine without the property, or a property holding an object that
    // is not a container.
    return qobject_cast<ProviderContainer *>(engine->property(containerProperty).value<QObject *>());
}

} // namespace vestrana
