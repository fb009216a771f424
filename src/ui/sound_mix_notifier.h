#pragma once

#include "core/sound_mix.h"
#include "storage/preferences_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

namespace PrefKeys {
inline const QString voiceVolume = QStringLiteral("voice_volume");
inline const QString musicVolume = QStringLiteral("music_volume");
inline const QString gongVolume = QStringLiteral("gong_volume");
inline const QString overallVolume = QStringLiteral("overall_volume");
} // namespace PrefKeys

// The single holder of the sound mix. Each change is clamped to 0-100,
// replaces the mix whole, notifies and is stored under its own key (whole
// percents); a stored value that is missing, of another type or out of range
// reads as 100.
class SoundMixNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vestrana::SoundMix state READ state NOTIFY stateChanged)
public:
    explicit SoundMixNotifier(PreferencesStore *store, QObject *parent = nullptr);

    static SoundMixNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const SoundMix &state() const { return m_state; }

    Q_INVOKABLE void setVoice(int percent);
    Q_INVOKABLE void setMusic(int percent);
    Q_INVOKABLE void setGong(int percent);
    Q_INVOKABLE void setOverall(int percent);
    // The overall volume as a fraction, as the desktop's media controls set it.
    void setOverallFraction(double fraction);

signals:
    void stateChanged();

private:
    void change(int SoundMix::*member, const QString &key, int percent);
    int load(const QString &key) const;

    PreferencesStore *m_store;
    SoundMix m_state;
};

} // namespace vestrana
