/*
 * Defines the light and dark palettes. Each palette's heat levels are derived by blending the
 * accent over the background. lerp mixes every colour channel and spacing value linearly, and
 * ThemeController uses it for its transition.
 */
#include "theme/zen_theme.h"

#include <algorithm>

namespace vestrana {

namespace {
// fromRgba reads the word as 0xAARRGGBB, so the leading byte is alpha.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Each channel, alpha included, moves linearly in float: t 0 gives a, t 1 gives b, and t 0.5
    // gives the midpoint.
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}
// The accent painted at each alpha over base, as the heat map's levels.
std::array<QColor, 4> heatLevels(const QColor &accent, const QColor &base, std::array<double, 4> alphas)
{
    std::array<QColor, 4> levels;
    // Level i lies alphas[i] of the way from base to accent. With the light alphas, the lowest
    // level is 70% accent and 30% background, and the last level, at 1.0, is the accent itself.
    for (size_t i = 0; i < alphas.size(); ++i)
        levels[i] = lerpColor(base, accent, alphas[i]);
    return levels;
}
} // namespace

QVariantList ZenTheme::heatMapList() const
{
    // The four levels keep their order, least practised first.
    return {QVariant(heatMap[0]), QVariant(heatMap[1]), QVariant(heatMap[2]), QVariant(heatMap[3])};
}

ZenTheme ZenTheme::light()
{
    // The spacing members are not set here, so both palettes keep the default scale of 4 to 48.
    return ZenTheme{
        .background = argb(0xFFF5F3F0),
        .surface = argb(0xFFFFFFFF),
        .accent = argb(0xFF6B46C1),
        .accentLight = argb(0xFFE9D8FD),
        .onAccent = argb(0xFFFFFFFF),
        .textPrimary = argb(0xFF333333),
        .textSecondary = argb(0xFF6F6F6F),
        .success = argb(0xFF2E7D4F),
        .error = argb(0xFFC53030),
        .warning = argb(0xFFA8541A),
        .surfaceVariant = argb(0xFFF5F5F5),
        .border = argb(0xFFE0DDD8),
        .muted = argb(0xFFCCCCCC),
        .outline = argb(0xFF8A8784),
        .heatMap = heatLevels(argb(0xFF6B46C1), argb(0xFFF5F3F0), {0.7, 0.8, 0.9, 1.0}),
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
        .outline = argb(0xFF75757A),
        .heatMap = heatLevels(argb(0xFFB096ED), argb(0xFF1A1A1E), {0.6, 0.72, 0.86, 1.0}),
    };
}

ZenTheme ZenTheme::lerp(const ZenTheme &o, double t) const
{
    // Both built-in palettes share the default spacings, so these stay constant while blending
    // between them.
    const auto num = [t](double a, double b) { return a + (b - a) * t; };
    // A member left out of this list takes its default initializer in the result rather than a
    // blended value.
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
        .outline = lerpColor(outline, o.outline, t),
        .heatMap = {lerpColor(heatMap[0], o.heatMap[0], t), lerpColor(heatMap[1], o.heatMap[1], t),
                    lerpColor(heatMap[2], o.heatMap[2], t), lerpColor(heatMap[3], o.heatMap[3], t)},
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
    // For example, a width of 408 gives 1.2, while 300 clamps to 1.0 and 600 clamps to 1.4.
    return std::clamp(logicalWidth / 340.0, 1.0, 1.4);
}

} // namespace vestrana
