#include "ui/window_presence.h"

#include <QEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPresence, "WindowPresence", QtInfoMsg)

namespace vestrana {

WindowPresence::WindowPresence(QObject *parent)
    : QObject(parent)
{
}

WindowPresence::~WindowPresence()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowPresence::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        // Exposure has no signal of its own: it comes as an event to the window.
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::visibilityChanged, this, &WindowPresence::update);
        connect(m_window, &QObject::destroyed, this, &WindowPresence::update);
    }
    emit windowChanged();
    update();
}

bool WindowPresence::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has taken the new exposure in before the window gets the event.
    if (watched == m_window && event->type() == QEvent::Expose)
        update();
    return QObject::eventFilter(watched, event);
}

void WindowPresence::update()
{
    const bool shown = !m_window
        || (m_window->isVisible() && m_window->isExposed() && m_window->visibility() != QWindow::Minimized);
    if (shown == m_shown)
        return;
    m_shown = shown;
    qCDebug(lcPresence) << (shown ? "Window shown" : "Window hidden");
    emit shownChanged(shown);
}

} // namespace vestrana
