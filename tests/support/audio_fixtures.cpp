/*
 * Makes test audio by running sox and ffmpeg as child processes through runTool, which the other
 * functions feed with argument lists. Each returns error text, empty on success, so callers chain
 * steps only while it stays empty.
 */
#include "audio_fixtures.h"

#include <QFileInfo>
#include <QProcess>

namespace vestrana::test {

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put the tool's error stream into readAll, so failure text includes what it
    // printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return program + QStringLiteral(" did not start: ") + process.errorString();
    if (!process.waitForFinished(60000)) {
        // A timed-out process is killed and reaped, so it does not outlive the test.
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" timed out");
    }
    // A crash and a nonzero exit code both count as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString makeTone(const QString &path, double seconds, double frequency, double amplitude, int channels)
{
    return runTool(QStringLiteral("sox"),
                   {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-b"),
                    QStringLiteral("16"), QStringLiteral("-c"), QString::number(channels), path,
                    QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                    QString::number(frequency), QStringLiteral("vol"), QString::number(amplitude)});
}

QString encode(const QString &wav, const QString &output)
{
    // Any output not ending in ".mp3" is encoded as AAC, whatever its suffix.
    const QString codec = output.endsWith(QLatin1String(".mp3")) ? QStringLiteral("libmp3lame")
                                                                   : QStringLiteral("aac");
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), wav,
                    QStringLiteral("-c:a"), codec, QStringLiteral("-b:a"), QStringLiteral("128k"), output});
}

QString makeEncodedTone(const QString &path, double seconds, double frequency, double amplitude)
{
    const QString wav = path + QStringLiteral(".wav");
    // Encoding runs only after the tone succeeds, and the WAV stays beside the output.
    QString error = makeTone(wav, seconds, frequency, amplitude);
    if (error.isEmpty())
        error = encode(wav, path);
    return error;
}

} // namespace vestrana::test
