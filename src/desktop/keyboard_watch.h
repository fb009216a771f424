#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace vestrana {

// Whether udev's database (one file per device under dataDir) lists a
// keyboard; nullopt when it lists no input device at all.
std::optional<bool> hardwareKeyboardPresent(const QString &dataDir = QStringLiteral("/run/udev/data"));

// Follows hardwareKeyboardPresent() as keyboards are plugged in and out (or
// a keyboard cover is attached and taken off): udev writes and removes a
// device's file there once it has looked at the device. Without that folder
// (no udev) the first reading stays.
class KeyboardWatch : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardWatch(const QString &dataDir = QStringLiteral("/run/udev/data"), QObject *parent = nullptr);

    std::optional<bool> present() const { return m_present; }

signals:
    void presentChanged();

private:
    void rescan();

    QString m_dataDir;
    std::optional<bool> m_present;
    QFileSystemWatcher m_watcher;
    // udev touches several files for one device: one reading after they settle.
    QTimer m_settle;
};

} // namespace vestrana
