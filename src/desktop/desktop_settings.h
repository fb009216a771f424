#pragma once

#include <QObject>

class QDBusMessage;

namespace vestrana {

// Follows the desktop's light/dark preference: the settings portal when one
// answers, otherwise the lightness of the application palette.
class DesktopSettings : public QObject
{
    Q_OBJECT
public:
    explicit DesktopSettings(QObject *parent = nullptr);

    bool prefersDark() const { return m_dark; }

signals:
    void prefersDarkChanged(bool dark);

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyPortalValue(uint scheme);
    void setDark(bool dark);
    bool paletteIsDark() const;

    bool m_dark = false;
    bool m_portalKnown = false; // a portal answer overrides the palette guess
};

} // namespace vestrana
