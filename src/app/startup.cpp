#include "app/startup.h"

#include "platform/json_preferences_store.h"
#include "providers/provider_container.h"
#include "providers/session_provider.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

Q_LOGGING_CATEGORY(lcStartup, "Startup")

namespace vestrana {

int runApplication(int argc, char **argv)
{
    QGuiApplication::setApplicationName(QStringLiteral("vestrana"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vestrana"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("ro.vestrana.Vestrana"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icons/vestrana.svg")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Portrait lock is a phone concern; a desktop window is sized portrait instead.

    auto store = JsonPreferencesStore::open(JsonPreferencesStore::defaultFilePath());

    ProviderContainer container;
    container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, store.get());

    QQmlApplicationEngine engine;
    container.attach(&engine);
    // Qt 6.4 does not search the resource path that the module is compiled into.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vestrana/qml/VestranaApp.qml")));
    if (engine.rootObjects().isEmpty()) {
        qCCritical(lcStartup) << "Failed to load the root component";
        return 1;
    }
    // The engine is destroyed before the container, so QML never outlives the entries.
    return app.exec();
}

} // namespace vestrana
