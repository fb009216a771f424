/*
 * Keeps the four volume percents. The constructor reads each one from its own store key through
 * load, and every setter goes through change, which clamps the value, replaces the mix, notifies
 * and writes only the key of the member it set.
 */
#include "ui/sound_mix_notifier.h"

#include "ui/session_config_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <cmath>

Q_LOGGING_CATEGORY(lcSoundMix, "SoundMixNotifier")

namespace vestrana {

SoundMixNotifier::SoundMixNotifier(PreferencesStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_state = SoundMix{
        .voice = load(PrefKeys::voiceVolume),
        .music = load(PrefKeys::musicVolume),
        .gong = load(PrefKeys::gongVolume),
        .overall = load(PrefKeys::overallVolume),
    };
}

int SoundMixNotifier::load(const QString &key) const
{
    if (!m_store->contains(key))
        return SoundMix::maxPercent;
    const std::optional<qint64> value = m_store->getInt(key);
    // A value of another type gives an empty optional and is treated like an out-of-range one;
    // nothing is written back.
    if (!value || *value < SoundMix::minPercent || *value > SoundMix::maxPercent) {
        qCWarning(lcSoundMix).noquote() << "Ignored the stored" << key << "(not a percent from 0 to 100)";
        return SoundMix::maxPercent;
    }
    return int(*value);
}

void SoundMixNotifier::change(int SoundMix::*member, const QString &key, int percent)
{
    const int clamped = std::clamp(percent, SoundMix::minPercent, SoundMix::maxPercent);
    SoundMix next = m_state;
    next.*member = clamped;
    // Observers are notified even when nothing changed, but only a real change is written:
    // setVoice(150) while voice is already 100 clamps to 100 and writes nothing.
    const bool changed = !(next == m_state);
    m_state = next;
    emit stateChanged();
    if (!changed)
        return;
    m_store->setInt(key, clamped, [key](const std::optional<StorageError> &error) {
        if (error)
            qCWarning(lcSoundMix).noquote() << "Failed to save" << key + u':' << error->detail;
    });
}

void SoundMixNotifier::setVoice(int percent)
{
    change(&SoundMix::voice, PrefKeys::voiceVolume, percent);
}

void SoundMixNotifier::setMusic(int percent)
{
    change(&SoundMix::music, PrefKeys::musicVolume, percent);
}

void SoundMixNotifier::setGong(int percent)
{
    change(&SoundMix::gong, PrefKeys::gongVolume, percent);
}

void SoundMixNotifier::setOverall(int percent)
{
    change(&SoundMix::overall, PrefKeys::overallVolume, percent);
}

void SoundMixNotifier::setOverallFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return;
    // The fraction is clamped to 0-1 and rounded to a whole percent: 0.456 gives 46 and 1.7 gives
    // 100.
    setOverall(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
}

} // namespace vestrana
