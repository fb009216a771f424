#pragma once

#include <QString>

#include <memory>

class QThread;

namespace vestrana {

// Loads the OpenGL driver on a side thread while the QML types load on the
// engine's. A software rasterizer's driver costs tens of milliseconds to map
// and link, and the first window would otherwise pay it after the types, on
// the GUI thread. Only on X11, where Qt creates its probe surface without a
// window; elsewhere it does nothing.
class GraphicsWarmUp
{
public:
    explicit GraphicsWarmUp(const QString &platformName);
    ~GraphicsWarmUp();
    GraphicsWarmUp(const GraphicsWarmUp &) = delete;
    GraphicsWarmUp &operator=(const GraphicsWarmUp &) = delete;

    bool isRunning() const { return m_thread != nullptr; }
    // Returns once the side thread is done. Call before anything on the GUI
    // thread touches OpenGL: Qt sets up its GL integration lazily, unguarded.
    void finish();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace vestrana
