#pragma once

#include "core/duration_text.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// The app's two ways of writing a duration (core/duration_text.h), for the screens.
class DurationTextBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DurationText)
    QML_SINGLETON
public:
    using QObject::QObject;

    // A length: "45 s", "1 min 30 s".
    Q_INVOKABLE QString length(qint64 durationUs) const { return lengthText(std::chrono::microseconds(durationUs)); }
    // A place on a running clock: "0:45", "1:30".
    Q_INVOKABLE QString clock(qint64 durationUs) const { return clockText(std::chrono::microseconds(durationUs)); }
};

} // namespace vestrana
