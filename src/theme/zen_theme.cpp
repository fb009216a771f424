#include "theme/zen_theme.h"

#include <algorithm>

namespace vestrana {

namespace {
QColor argb(quint32 v) { return QColor::fromRgba(v); }

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}
} // namespace

ZenTheme ZenTheme::light()
{
    return ZenTheme{
        .background = argb(0xFFF5F3F0),
        .surface = argb(0xFFFFFFFF),
        .accent = argb(0xFF6B46C1),
        .accentLight = argb(0xFFE9D8FD),
        .onAccent = argb(0xFFFFFFFF),
        .textPrimary = argb(0xFF333333),
        .textSecondary = argb(0xFF6F6F6F),
        .success = argb(0xFF48BB78),
        .error = argb(0xFFC53030),
        .warning = argb(0xFFED8936),
        .surfaceVariant = argb(0xFFF5F5F5),
        .border = argb(0xFFE0DDD8),
        .muted = argb(0xFFCCCCCC),
    };
}

ZenTheme ZenTheme::dark()
{
    return ZenTheme{
        .background = argb(0xFF1A1A1E),
        .surface = argb(0xFF2A2A2E),
        .accent = argb(0xFFB096ED),
        .accentLight = argb(0xFF3D2E5C),
        // White on a purple light enough for text on the dark surfaces stays below 4.5:1.
        .onAccent = argb(0xFF1A1A1E),
        .textPrimary = argb(0xFFE8E6E3),
        .textSecondary = argb(0xFFA4A4A4),
        .success = argb(0xFF68D391),
        .error = argb(0xFFFC8181),
        .warning = argb(0xFFF6AD55),
        .surfaceVariant = argb(0xFF3A3A3E),
        .border = argb(0xFF4A4A4E),
        .muted = argb(0xFF5A5A5E),
    };
}

ZenTheme ZenTheme::lerp(const ZenTheme &o, double t) const
{
    const auto num = [t](double a, double b) { return a + (b - a) * t; };
    return ZenTheme{
        .background = lerpColor(background, o.background, t),
        .surface = lerpColor(surface, o.surface, t),
        .accent = lerpColor(accent, o.accent, t),
        .accentLight = lerpColor(accentLight, o.accentLight, t),
        .onAccent = lerpColor(onAccent, o.onAccent, t),
        .textPrimary = lerpColor(textPrimary, o.textPrimary, t),
        .textSecondary = lerpColor(textSecondary, o.textSecondary, t),
        .success = lerpColor(success, o.success, t),
        .error = lerpColor(error, o.error, t),
        .warning = lerpColor(warning, o.warning, t),
        .surfaceVariant = lerpColor(surfaceVariant, o.surfaceVariant, t),
        .border = lerpColor(border, o.border, t),
        .muted = lerpColor(muted, o.muted, t),
        .spacingXs = num(spacingXs, o.spacingXs),
        .spacingSm = num(spacingSm, o.spacingSm),
        .spacingMd = num(spacingMd, o.spacingMd),
        .spacingLg = num(spacingLg, o.spacingLg),
        .spacingXl = num(spacingXl, o.spacingXl),
        .spacingXxl = num(spacingXxl, o.spacingXxl),
    };
}

double fontScale(double logicalWidth)
{
    return std::clamp(logicalWidth / 340.0, 1.0, 1.4);
}

} // namespace vestrana
