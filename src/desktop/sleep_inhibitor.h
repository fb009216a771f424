#pragma once

#include "core/playback_state.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vestrana {

// Keeps the machine awake while a session sounds: an inhibition of suspend and
// idle through the desktop portal, or the ScreenSaver service where no portal
// answers. Held exactly while a playing phase is published with isPlaying true.
class SleepInhibitor : public QObject
{
    Q_OBJECT
public:
    explicit SleepInhibitor(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~SleepInhibitor() override;

    void onPlaybackState(const vestrana::PlaybackState &state);
    bool isHeld() const { return m_held != Held::None; }

    static inline const QString reason = QStringLiteral("Sesiune de binecuvântare în desfășurare");

signals:
    void heldChanged(bool held);

private:
    enum class Held { None, Portal, ScreenSaver };
    void update();
    void acquire();
    void acquireScreenSaver();
    void release();
    void setHeld(Held held);

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    // The last attempt found no service; set until playing starts anew.
    bool m_unavailable = false;
    Held m_held = Held::None;
    QString m_portalHandle;
    uint m_cookie = 0;
};

} // namespace vestrana
