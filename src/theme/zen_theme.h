#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>

#include <array>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// The palette by role and the spacing scale every component draws with.
struct ZenTheme {
    Q_GADGET
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentLight MEMBER accentLight CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QVariantList heatMap READ heatMapList CONSTANT)
    Q_PROPERTY(double spacingXs MEMBER spacingXs CONSTANT)
    Q_PROPERTY(double spacingSm MEMBER spacingSm CONSTANT)
    Q_PROPERTY(double spacingMd MEMBER spacingMd CONSTANT)
    Q_PROPERTY(double spacingLg MEMBER spacingLg CONSTANT)
    Q_PROPERTY(double spacingXl MEMBER spacingXl CONSTANT)
    Q_PROPERTY(double spacingXxl MEMBER spacingXxl CONSTANT)
    QML_VALUE_TYPE(zenTheme)
public:
    QColor background;
    QColor surface;
    QColor accent;
    QColor accentLight;
    QColor onAccent;
    QColor textPrimary;
    QColor textSecondary;
    QColor success;
    QColor error;
    QColor warning;
    QColor surfaceVariant;
    QColor border;
    QColor muted;
    // A shape that must be seen on the background without a fill of its own (3:1).
    QColor outline;
    // The heat map's practised days, least to most: each stands out from the
    // background (and so from an empty day, drawn as an outline) by 3:1.
    std::array<QColor, 4> heatMap;
    double spacingXs = 4;
    double spacingSm = 8;
    double spacingMd = 16;
    double spacingLg = 24;
    double spacingXl = 32;
    double spacingXxl = 48;

    QVariantList heatMapList() const;

    static ZenTheme light();
    static ZenTheme dark();

    // The theme between this one and other at fraction t (0 gives this).
    ZenTheme lerp(const ZenTheme &other, double t) const;

    bool operator==(const ZenTheme &) const = default;
};

// Text scale from the window's logical width: width / 340, clamped to 1.0..1.4.
double fontScale(double logicalWidth);

} // namespace vestrana
