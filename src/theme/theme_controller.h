#pragma once

#include "theme/zen_theme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class DesktopSettings;

// The current ZenTheme for QML. Follows the desktop's light/dark choice and
// blends between the two palettes over 200 ms when it changes.
class ThemeController : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(vestrana::ZenTheme zen READ zen NOTIFY zenChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit ThemeController(DesktopSettings *settings, QObject *parent = nullptr);

    static ThemeController *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const ZenTheme &zen() const { return m_zen; }
    bool dark() const { return m_dark; }

    Q_INVOKABLE double fontScale(double logicalWidth) const { return vestrana::fontScale(logicalWidth); }

    static constexpr int changeAnimationMs = 200;

signals:
    void zenChanged();
    void darkChanged();

private:
    void setDark(bool dark);

    bool m_dark = false;
    ZenTheme m_zen;
    ZenTheme m_from;
    QVariantAnimation m_blend;
};

} // namespace vestrana
