/*
 * Restores the main window's size and place from the preferences store and writes them back after
 * the user stops moving or resizing it. restore must run before the window shows. It takes a
 * stored size only within range and shrinks it to the screen's free area less the frame. It places
 * the window only where some screen still overlaps it, then fits once more after the first show,
 * when the frame is known. Each change of position or size restarts a single-shot timer, so one
 * save follows saveDelayMs after the last change, and the destructor writes any save still
 * pending.
 */
#include "desktop/window_geometry.h"

#include "storage/preferences_store.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>
#include <algorithm>

Q_LOGGING_CATEGORY(lcWindow, "WindowGeometry")

namespace vestrana {

namespace {
const QString keyX = QStringLiteral("window_x");
const QString keyY = QStringLiteral("window_y");
const QString keyWidth = QStringLiteral("window_width");
const QString keyHeight = QStringLiteral("window_height");
// Bounds for a stored side, both inclusive; outside them restore falls back to firstSize.
constexpr int minSide = 240;
constexpr int maxSide = 10000;
} // namespace

WindowGeometry::WindowGeometry(QWindow *window, PreferencesStore *store, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(store)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &WindowGeometry::save);
    // All four geometry signals feed the same debounce, so a drag that fires many changes writes
    // once.
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, signal, this, &WindowGeometry::scheduleSave);
}

WindowGeometry::~WindowGeometry()
{
    // A move or resize still waiting for its pause is not lost at quit.
    if (m_saveTimer.isActive())
        save();
}

void WindowGeometry::restore()
{
    const auto w = m_store->getInt(keyWidth);
    const auto h = m_store->getInt(keyHeight);
    QSize size = firstSize;
    // Both sides must be stored and in range; a stored 100x900, for example, is logged and
    // replaced by 420x820.
    if (w && h && *w >= minSide && *h >= minSide && *w <= maxSide && *h <= maxSide)
        size = QSize(int(*w), int(*h));
    else if (w || h)
        qCInfo(lcWindow) << "Ignoring a stored window size out of range:" << w.value_or(0) << h.value_or(0);

    // Never taller or wider than the screen it opens on.
    if (const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen())
        size = fitted(size, screen->availableGeometry().size(), m_window->frameMargins());
    m_window->resize(size);
    // The frame is known only once the window shows.
    auto *once = new QObject(this);
    // The helper object carries the connection: deleting it on the first visible show disconnects
    // the lambda, so this fitting runs only once.
    connect(m_window, &QWindow::visibleChanged, once, [this, once](bool visible) {
        if (!visible)
            return;
        delete once;
        fitToScreen();
    });

    const auto x = m_store->getInt(keyX);
    const auto y = m_store->getInt(keyY);
    // Without both coordinates no position is set. Each one is clamped to ±10000 before it is
    // narrowed to int, so an out-of-range 64-bit value cannot wrap.
    if (!x || !y)
        return;
    // Only a place that is still on some screen: monitors come and go.
    const QRect wanted(int(std::clamp<qint64>(*x, -maxSide, maxSide)), int(std::clamp<qint64>(*y, -maxSide, maxSide)),
                       size.width(), size.height());
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Any overlap with a screen's free area is enough; otherwise no position is set.
        if (screen->availableGeometry().intersects(wanted)) {
            m_window->setPosition(wanted.topLeft());
            return;
        }
    }
}

QSize WindowGeometry::fitted(QSize wanted, QSize available, QMargins frame)
{
    // An empty or unknown screen size leaves the request as it is.
    if (!available.isValid())
        return wanted;
    const QSize room = available.shrunkBy(frame);
    // The room never drops below 240 on either side, so fitting never shrinks a side under
    // minSide. Example: 1920x1040 available with a 37-pixel top frame gives 1920x1003 of room, so
    // 800x1200 becomes 800x1003 while 420x820 stays.
    return wanted.boundedTo(room.expandedTo(QSize(minSide, minSide)));
}

void WindowGeometry::fitToScreen()
{
    const QScreen *screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        return;
    const QSize size = fitted(m_window->size(), screen->availableGeometry().size(), m_window->frameMargins());
    if (size != m_window->size()) {
        qCInfo(lcWindow) << "Shrinking the window to fit its screen with its frame:" << size;
        m_window->resize(size);
    }
}

void WindowGeometry::scheduleSave()
{
    m_saveTimer.start();
}

void WindowGeometry::save()
{
    m_saveTimer.stop();
    // The window may already be destroyed at quit; the QPointer then reads null.
    if (!m_window)
        return;
    const QRect g = m_window->geometry();
    using Value = PreferencesStore::Value;
    // All four keys go in one apply; a failure is only logged.
    m_store->apply({{keyWidth, Value(qint64(g.width()))},
                    {keyHeight, Value(qint64(g.height()))},
                    {keyX, Value(qint64(g.x()))},
                    {keyY, Value(qint64(g.y()))}},
                   [](const std::optional<StorageError> &error) {
                       if (error)
                           qCWarning(lcWindow).noquote() << "Failed to save the window geometry:" << error->detail;
                   });
}

} // namespace vestrana
