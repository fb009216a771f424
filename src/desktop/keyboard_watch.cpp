/*
 * Reports whether a hardware keyboard is attached by scanning udev's per-device files for the
 * keyboard property. A watcher on the folder restarts a 200 ms timer on each change. When the
 * timer fires, the folder is rescanned, and presentChanged is emitted only if the three-state
 * result differs from the last one.
 */
#include "desktop/keyboard_watch.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeyboardWatch, "KeyboardWatch")

namespace vestrana {

namespace {
constexpr int settleMs = 200;
} // namespace

std::optional<bool> hardwareKeyboardPresent(const QString &dataDir)
{
    // Input devices are character devices of major 13; udev marks a real
    // keyboard (not a phone's power or volume keys) ID_INPUT_KEYBOARD=1.
    const QStringList devices = QDir(dataDir).entryList({QStringLiteral("c13:*")}, QDir::Files);
    // An empty folder, or no folder at all, gives nullopt rather than false.
    if (devices.isEmpty())
        return std::nullopt;
    for (const QString &name : devices) {
        QFile file(QDir(dataDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            // Removed as it was listed: a device going away.
            if (file.exists())
                qCWarning(lcKeyboardWatch, "Reading input device %s failed: %s", qPrintable(file.fileName()),
                          qPrintable(file.errorString()));
            continue;
        }
        while (!file.atEnd()) {
            // Trimming drops the line ending, so the comparison is exact.
            if (file.readLine().trimmed() == "E:ID_INPUT_KEYBOARD=1")
                return true;
        }
    }
    return false;
}

KeyboardWatch::KeyboardWatch(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_present(hardwareKeyboardPresent(dataDir))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &KeyboardWatch::rescan);
    // A burst of changes keeps restarting the timer, so only one rescan runs, 200 ms after the
    // last change.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    if (!m_watcher.addPath(dataDir))
        qCInfo(lcKeyboardWatch).noquote() << "Not watching for keyboards: no device database at" << dataDir;
}

void KeyboardWatch::rescan()
{
    const std::optional<bool> now = hardwareKeyboardPresent(m_dataDir);
    // Going from nullopt to false counts as a change and is signalled.
    if (now == m_present)
        return;
    m_present = now;
    // nullopt is logged the same way as no keyboard.
    qCInfo(lcKeyboardWatch) << (now.value_or(false) ? "A keyboard is attached" : "No keyboard is attached");
    emit presentChanged();
}

} // namespace vestrana
