#include "theme/theme_controller.h"

#include "platform/desktop_settings.h"

#include <QQmlEngine>

namespace vestrana {

const Provider<DesktopSettings> desktopSettingsProvider{
    QStringLiteral("desktopSettingsProvider"),
    [](ProviderContainer &) { return std::make_shared<DesktopSettings>(); },
};

const Provider<ThemeController> themeProvider{
    QStringLiteral("themeProvider"),
    [](ProviderContainer &c) { return std::make_shared<ThemeController>(c.read(desktopSettingsProvider)); },
};

ThemeController::ThemeController(DesktopSettings *settings, QObject *parent)
    : QObject(parent)
    , m_dark(settings->prefersDark())
    , m_zen(m_dark ? ZenTheme::dark() : ZenTheme::light())
{
    m_blend.setDuration(changeAnimationMs);
    m_blend.setStartValue(0.0);
    m_blend.setEndValue(1.0);
    connect(&m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        m_zen = m_from.lerp(m_dark ? ZenTheme::dark() : ZenTheme::light(), t.toDouble());
        emit zenChanged();
    });
    connect(settings, &DesktopSettings::prefersDarkChanged, this, &ThemeController::setDark);
}

ThemeController *ThemeController::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *container = ProviderContainer::of(qmlEngine);
    Q_ASSERT_X(container, "ThemeController::create", "no state container attached to the QML engine");
    auto *theme = container->read(themeProvider);
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void ThemeController::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_from = m_zen; // blend from wherever a running change has got to
    emit darkChanged();
    m_blend.stop();
    m_blend.start();
}

} // namespace vestrana
