#pragma once

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

namespace vestrana {

// Start-up benchmark hook (bench/startup.sh): with VESTRANA_BENCH_FIRST_FRAME=1
// the process prints the monotonic time of its first rendered frame and quits.
inline void installFirstFrameProbe(QQmlApplicationEngine &engine)
{
    if (qEnvironmentVariableIntValue("VESTRANA_BENCH_FIRST_FRAME") != 1 || engine.rootObjects().isEmpty())
        return;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return;
    // Direct: the threaded render loop swaps on its own thread; stamp it there, quit on the GUI thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first-frame-ns %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace vestrana
