#include "storage/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vestrana {

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create folder %1").arg(folder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Qt 6.4's commit() drops the error of its own final flush: a full disk
    // would then replace a good file with a short one and report success.
    // So the data reaches the disk, checked, before commit only renames.
    const auto cancel = [&file](const QString &what) {
        const QString error = what + QStringLiteral(": ") + file.errorString();
        file.cancelWriting();
        return error;
    };
    if (file.write(bytes) != bytes.size())
        return cancel(QStringLiteral("write failed"));
    if (!file.flush())
        return cancel(QStringLiteral("flush failed"));
    if (::fdatasync(file.handle()) != 0) {
        const QString error = QStringLiteral("sync failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace vestrana
