#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

namespace vestrana {

class PreferencesStore;

// Opens the main window at a phone-like portrait size the first time, and
// where and how large the user left it afterwards.
class WindowGeometry : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize firstSize{420, 820};
    static constexpr int saveDelayMs = 400;

    WindowGeometry(QWindow *window, PreferencesStore *store, QObject *parent = nullptr);
    // Saves a change still waiting for its pause.
    ~WindowGeometry() override;

    // Sets the window's geometry from the store before it is shown. Once it
    // shows, a frame drawn around it (a title bar the app draws itself, as on
    // Wayland) is taken off the size again where the whole would not fit.
    void restore();

    // The size of a window's content whose frame fits in available.
    static QSize fitted(QSize wanted, QSize available, QMargins frame);

private:
    void fitToScreen();
    void scheduleSave();
    void save();

    QPointer<QWindow> m_window;
    PreferencesStore *m_store;
    QTimer m_saveTimer;
};

} // namespace vestrana
