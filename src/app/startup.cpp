#include "app/startup.h"

#include "app/command_line.h"
#include "app/entries.h"
#include "app/first_frame_probe.h"
#include "app/input_method_choice.h"
#include "app/qt_translation.h"
#include "app/reminder_mode.h"
#include "app/root_scope.h"
#include "app/wiring.h"
#include "audio/blessing_audio_handler.h"
#include "desktop/mpris_media_session.h"
#include "desktop/single_instance.h"
#include "desktop/window_geometry.h"
#include "journal/journal.h"
#include "ui/playback_controls.h"
#include "app/provider_container.h"
#include "storage/json_preferences_store.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <cstdio>

Q_LOGGING_CATEGORY(lcStartup, "Startup")

namespace vestrana {

namespace {

// Loads the types of a component on the engine's loader thread while this
// thread stays free to answer it (plugins are initialised here), then
// returns. A load of the same component afterwards finds them ready.
void loadTypesAhead(QQmlEngine &engine, const QUrl &url)
{
    QQmlComponent types(&engine);
    types.loadUrl(url, QQmlComponent::Asynchronous);
    if (!types.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&types, &QQmlComponent::statusChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int runApplication(int argc, char **argv)
{
    // --version and --help print and exit before any window, bus or instance check.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = answerCommandLine(arguments)) {
        std::fputs(answer->text.toUtf8().constData(), stdout);
        return answer->exitCode;
    }
    if (wantsReminderMode(arguments))
        return runReminder(argc, argv);
    const bool startSession = wantsSessionStart(arguments);

    // The input method is picked up when the application object is made.
    const InputMethod inputMethod = applyInputMethodChoice();
    QGuiApplication::setApplicationName(QStringLiteral("vestrana"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vestrana"));
    // Qt's Wayland client warns at start that it does not support the
    // on-screen keyboard, and then serves it all the same; QT_LOGGING_RULES
    // still shows the warning to whoever asks for it.
    if (inputMethod == InputMethod::OnScreen)
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.wayland.warning=false"));
    QGuiApplication app(argc, argv);
    if (inputMethod == InputMethod::OnScreen)
        QLoggingCategory::setFilterRules(QString());
    installQtTranslation(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("ro.vestrana.Vestrana"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icons/vestrana.svg")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // A second launch only brings the running window to the front.
    SingleInstance instance;
    if (instance.claim(startSession ? QStringLiteral("start-session") : QString()) == SingleInstance::Role::Secondary)
        return 0;

    // Portrait lock is a phone concern; a desktop window opens portrait instead.

    // The root scope owns the session player, the audio module and everything
    // else from here on, and tears it all down before the application object
    // goes. The desktop's media controls are among its entries.
    auto store = JsonPreferencesStore::open(JsonPreferencesStore::defaultFilePath());
    RootScope root(std::move(store), nullptr, [](ProviderContainer &c) {
        c.overrideWithValue<MediaSessionService>(mediaSessionProvider, std::make_shared<MprisMediaSession>());
    });
    // What plays, registered with the desktop's media controls; logout and
    // Ctrl+C heard: all of it before the window loads.
    connectParts(root);

    QQmlApplicationEngine engine;
    root.attach(engine);
    // Qt 6.4 does not search the resource path that the module is compiled into.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QUrl rootUrl(QStringLiteral("qrc:/qt/qml/Vestrana/qml/VestranaApp.qml"));
    loadTypesAhead(engine, rootUrl);
    engine.load(rootUrl);
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        qCCritical(lcStartup) << "Failed to load the root component";
        return 1;
    }
    installFirstFrameProbe(engine);

    // The window joined to the parts: brought to the front on request, the
    // journal read once it is drawn (a session cannot start earlier, and
    // anything asked sooner opens it first).
    WindowGeometry geometry(window, root.preferences());
    geometry.restore();
    const auto bringToFront = [window] {
        window->show();
        window->raise();
        window->requestActivate();
    };
    QObject::connect(&instance, &SingleInstance::activationRequested, window,
                     [bringToFront](const QVariantMap &platformData) {
                         // Qt reads the token from the environment when it asks the
                         // compositor to activate the window (xdg-activation on Wayland).
                         if (const QString token = SingleInstance::activationToken(platformData); !token.isEmpty())
                             qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
                         bringToFront();
                     });
    if (auto *mpris = dynamic_cast<MprisMediaSession *>(root.container().read(mediaSessionProvider)))
        QObject::connect(mpris, &MprisMediaSession::raiseRequested, window, bringToFront);
    window->show();

    // The reminder's "Începe": a session as configured, unless one runs already.
    BlessingAudioHandler *handler = root.player();
    PlaybackControls *controls = root.container().read(playbackControlsProvider);
    const auto startConfigured = [controls, handler] {
        if (!handler->hasSession())
            controls->startConfiguredSession();
    };
    QObject::connect(&instance, &SingleInstance::actionRequested, window, [startConfigured](const QString &name) {
        if (name == QLatin1String("start-session"))
            startConfigured();
    });
    if (startSession)
        QTimer::singleShot(0, window, startConfigured);

    Journal *journal = root.container().read(journalProvider);
    QObject::connect(window, &QQuickWindow::frameSwapped, journal, &Journal::open,
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(2000, journal, &Journal::open);

    // The engine goes before the root scope, so QML never outlives the entries.
    return app.exec();
}

} // namespace vestrana
