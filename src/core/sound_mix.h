#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// How loud each kind of sound plays, in percent of its own level: the voice
// (formulas, thanksgiving formula, recordings on top of their gain), the
// music and the gong, and one overall volume over all of them. 100 everywhere
// plays exactly as recorded. Replaced whole.
struct SoundMix {
    Q_GADGET
    Q_PROPERTY(int voice MEMBER voice CONSTANT)
    Q_PROPERTY(int music MEMBER music CONSTANT)
    Q_PROPERTY(int gong MEMBER gong CONSTANT)
    Q_PROPERTY(int overall MEMBER overall CONSTANT)
    QML_VALUE_TYPE(soundMix)
public:
    enum class Channel { Voice, Music, Gong };
    Q_ENUM(Channel)

    static constexpr int minPercent = 0;
    static constexpr int maxPercent = 100;

    int voice = maxPercent;
    int music = maxPercent;
    int gong = maxPercent;
    int overall = maxPercent;

    // The factor a sound of that channel is multiplied by.
    double gain(Channel channel) const
    {
        const int level = channel == Channel::Voice ? voice : channel == Channel::Music ? music : gong;
        return level / 100.0 * (overall / 100.0);
    }
    bool operator==(const SoundMix &) const = default;
};

} // namespace vestrana
