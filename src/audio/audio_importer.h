#pragma once

#include "audio/audio_recorder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vestrana {

// Turns an audio file the user already has into a recording's file: decoded
// off the GUI thread and encoded in the format of a take.
//
// Contract (a fake does the same):
// - import()'s done is called exactly once, never inside the call, on the
//   thread that owns the importer. One import at a time: a new one cancels
//   the one running, whose done reports Cancelled.
// - The source is only read. A source longer than maxDuration is refused as
//   TooLong before it is decoded when its container declares its length, or
//   as soon as decoding passes maxDuration otherwise; with keepFirstPart it is
//   cut at maxDuration instead.
// - The destination appears only when the import succeeds; until then it is
//   written under a temporary name in the same folder.
// - levels are the RMS level of every full 200 ms of the decoded audio, as a
//   take's level samples are (dBFS, -160 for digital silence).
// - progress(fraction) now and then while decoding, from 0 to 1.
class AudioImporter : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Imported,
        TooLong,    // duration holds the length when it is known
        NotAudio,   // no audio stream, or one that cannot be decoded
        Empty,      // no sound in it at all
        Unreadable, // missing, not a regular file, or cannot be opened
        WriteFailed,
        Cancelled,
    };
    Q_ENUM(Outcome)

    struct Request {
        QString source;
        QString destination;
        AudioRecorder::Config format;
        std::chrono::microseconds maxDuration{};
        bool keepFirstPart = false;
    };

    struct Result {
        Outcome outcome = Outcome::Cancelled;
        std::optional<std::chrono::microseconds> duration;
        QList<double> levels;
        QString error; // for the log
    };

    using Done = std::function<void(const Result &result)>;

    using QObject::QObject;
    ~AudioImporter() override = default;

    virtual void import(const Request &request, Done done) = 0;
    // The running import stops soon and reports Cancelled; nothing otherwise.
    virtual void cancel() = 0;

signals:
    void progress(double fraction);
};

} // namespace vestrana
