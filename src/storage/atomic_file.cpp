#include "storage/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vestrana {

namespace {
// errno as the failing call left it; Qt's error text says what, not why.
StorageError failure(int error, const QString &what, const QString &folder, qsizetype needed)
{
    StorageCause cause = storageCauseOf(error);
    // A write may fail without a telling errno (Qt buffers); the free space still tells.
    if (cause == StorageCause::Other) {
        const QStorageInfo volume(folder);
        if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed)
            cause = StorageCause::NoSpace;
    }
    return {cause, what};
}
} // namespace

std::optional<StorageError> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        return failure(errno, QStringLiteral("cannot create folder %1").arg(folder), folder, 0);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(errno, file.errorString(), folder, bytes.size());
    // Qt 6.4's commit() drops the error of its own final flush: a full disk
    // would then replace a good file with a short one and report success.
    // So the data reaches the disk, checked, before commit only renames.
    const auto cancel = [&](const QString &what) {
        const int error = errno;
        const StorageError e = failure(error, what + QStringLiteral(": ") + file.errorString(), folder, bytes.size());
        file.cancelWriting();
        return e;
    };
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return cancel(QStringLiteral("write failed"));
    if (!file.flush())
        return cancel(QStringLiteral("flush failed"));
    if (::fdatasync(file.handle()) != 0)
        return cancel(QStringLiteral("sync failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return failure(errno, file.errorString(), folder, 0);
    return std::nullopt;
}

} // namespace vestrana
