#pragma once

#include <QString>
#include <QStringList>

namespace vestrana::test {

// Small audio files made at test time with sox (signal) and ffmpeg (codecs).
// Each returns an empty string on success, otherwise what went wrong.

// Runs a command-line tool and waits for it (60 s at most).
QString runTool(const QString &program, const QStringList &arguments);

// A 44.1 kHz 16-bit WAV of a sine tone at `amplitude` (1.0 = full scale).
QString makeTone(const QString &path, double seconds, double frequency = 440.0, double amplitude = 0.5,
                 int channels = 1);

// Encodes a WAV by the output's suffix: ".mp3" with LAME (and its delay/padding
// tag), ".m4a" as AAC-LC.
QString encode(const QString &wav, const QString &output);

// A tone encoded straight to `path` (.mp3 or .m4a) via a WAV beside it.
QString makeEncodedTone(const QString &path, double seconds, double frequency = 440.0, double amplitude = 0.5);

} // namespace vestrana::test
