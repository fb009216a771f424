/*
 * Exposes the palette to QML and, when the desktop's dark preference flips, animates a fraction
 * from 0 to 1 over changeAnimationMs. Each step blends from the palette in effect at the flip
 * toward the palette for the current mode.
 */
#include "theme/theme_controller.h"

#include "desktop/desktop_settings.h"

#include <QQmlEngine>

namespace vestrana {

ThemeController::ThemeController(DesktopSettings *settings, QObject *parent)
    : QObject(parent)
    , m_dark(settings->prefersDark())
    , m_zen(m_dark ? ZenTheme::dark() : ZenTheme::light())
{
    m_blend.setDuration(changeAnimationMs);
    m_blend.setStartValue(0.0);
    m_blend.setEndValue(1.0);
    connect(&m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        // The target is chosen from m_dark on every frame, so the blend always heads for the
        // latest mode.
        m_zen = m_from.lerp(m_dark ? ZenTheme::dark() : ZenTheme::light(), t.toDouble());
        emit zenChanged();
    });
    connect(settings, &DesktopSettings::prefersDarkChanged, this, &ThemeController::setDark);
}

void ThemeController::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_from = m_zen; // blend from wherever a running change has got to
    emit darkChanged();
    // Stopping first makes start begin again at 0 from the new m_from.
    m_blend.stop();
    m_blend.start();
}

} // namespace vestrana
