#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace vestrana {

using Duration = std::chrono::microseconds;

// One cycle length the user can choose; the label is what the screens show.
struct DurationPreset {
    Q_GADGET
    Q_PROPERTY(qint64 durationUs READ durationUs CONSTANT)
    Q_PROPERTY(int seconds READ seconds CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    QML_VALUE_TYPE(durationPreset)
public:
    Duration duration{};
    QString label;

    qint64 durationUs() const { return duration.count(); }
    int seconds() const { return int(std::chrono::duration_cast<std::chrono::seconds>(duration).count()); }
    bool operator==(const DurationPreset &) const = default;
};

inline constexpr int minRepetitions = 1;
inline constexpr int maxRepetitions = 49;
inline constexpr Duration defaultCycleDuration = std::chrono::seconds(60);

const QList<DurationPreset> &durationPresets();
const QList<int> &repetitionPresets();

// The preset whose duration equals d to the microsecond, or nullptr.
const DurationPreset *findDurationPreset(Duration d);

// Whole seconds of a duration, remainder dropped.
inline qint64 wholeSeconds(Duration d) { return d.count() / 1'000'000; }

} // namespace vestrana
