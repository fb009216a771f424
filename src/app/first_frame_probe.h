#pragma once

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

namespace vestrana {

namespace detail {
inline long long steadyNowNs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}
} // namespace detail

// Benchmark hooks, off unless their variable is set:
// - VESTRANA_BENCH_FIRST_FRAME=1 (bench/startup.sh): the process prints the
//   monotonic time of its first rendered frame and quits;
// - VESTRANA_BENCH_FRAMES=1 (bench/energy.sh): it prints "frame-ns <time>" at
//   every frame swap, so frames can be counted over any stretch of time
//   without a timer of its own waking the process.
inline void installFirstFrameProbe(QQmlApplicationEngine &engine)
{
    const bool firstFrame = qEnvironmentVariableIntValue("VESTRANA_BENCH_FIRST_FRAME") == 1;
    const bool everyFrame = qEnvironmentVariableIntValue("VESTRANA_BENCH_FRAMES") == 1;
    if ((!firstFrame && !everyFrame) || engine.rootObjects().isEmpty())
        return;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return;
    if (everyFrame) {
        // Direct: printed on the render thread, which is awake for the frame anyway.
        QObject::connect(window, &QQuickWindow::frameSwapped, window,
                         [] {
                             std::printf("frame-ns %lld\n", detail::steadyNowNs());
                             std::fflush(stdout);
                         },
                         Qt::DirectConnection);
        return;
    }
    // Direct: the threaded render loop swaps on its own thread; stamp it there, quit on the GUI thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("first-frame-ns %lld\n", detail::steadyNowNs());
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace vestrana
