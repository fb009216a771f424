#include "core/durations.h"

using namespace std::chrono_literals;

namespace vestrana {

const QList<DurationPreset> &durationPresets()
{
    static const QList<DurationPreset> presets{
        {45s, QStringLiteral("45 sec")},
        {60s, QStringLiteral("1 min")},
        {90s, QStringLiteral("1 m 30 s")},
        {120s, QStringLiteral("2 min")},
        {180s, QStringLiteral("3 min")},
    };
    return presets;
}

const QList<int> &repetitionPresets()
{
    static const QList<int> presets{1, 2, 3, 5, 7, 9, 21, 49};
    return presets;
}

const DurationPreset *findDurationPreset(Duration d)
{
    for (const auto &p : durationPresets()) {
        if (p.duration == d)
            return &p;
    }
    return nullptr;
}

} // namespace vestrana
