/*
 * Holds the fixed lists of cycle-length and repetition choices and finds a cycle preset by its
 * exact duration.
 */
#include "core/durations.h"

#include "core/duration_text.h"

using namespace std::chrono_literals;

namespace vestrana {

const QList<DurationPreset> &durationPresets()
{
    // Built once, on the first call; each label comes from lengthText, so 90 s reads "1 min 30 s".
    static const QList<DurationPreset> presets{
        {45s, lengthText(45s)},
        {60s, lengthText(60s)},
        {90s, lengthText(90s)},
        {120s, lengthText(120s)},
        {180s, lengthText(180s)},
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
    // Returns a pointer into the static list, valid for the program's life; 60.5 s matches
    // nothing.
    for (const auto &p : durationPresets()) {
        if (p.duration == d)
            return &p;
    }
    return nullptr;
}

} // namespace vestrana
