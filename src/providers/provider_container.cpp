/*
 * Tear-down and QML-engine lookup for the state container.
 */
#include "providers/provider_container.h"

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

void ProviderContainer::onDispose(std::function<void()> hook)
{
    m_disposeHooks.append(std::move(hook));
}

void ProviderContainer::dispose()
{
    // Every dispose hook runs, newest first, before any entry is released; the entries then go
    // newest first. Both lists end empty, so a second call, as from the destructor, does nothing.
    while (!m_disposeHooks.isEmpty())
        m_disposeHooks.takeLast()();
    while (!m_order.isEmpty())
        m_entries.remove(m_order.takeLast());
}

void ProviderContainer::attach(QQmlEngine *engine)
{
    engine->setProperty(containerProperty, QVariant::fromValue<QObject *>(this));
}

ProviderContainer *ProviderContainer::of(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // Yields null when no container is attached to the engine.
    return qobject_cast<ProviderContainer *>(engine->property(containerProperty).value<QObject *>());
}

} // namespace vestrana
