#include "app/first_frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

// The same start-up path as vestrana's, minus everything the app adds to it.
int main(int argc, char **argv)
{
    QGuiApplication::setApplicationName(QStringLiteral("vestrana-bench-bare"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/VestranaBenchBare/bare_window/BareWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    vestrana::installFirstFrameProbe(engine);
    return app.exec();
}
