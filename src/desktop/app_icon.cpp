/*
 * Finds the app icon as an existing file. It tries the copy relative to the executable's folder
 * first, then the generic data locations, and returns the first hit as a canonical path.
 */
#include "desktop/app_icon.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VESTRANA_DATA_DIR
// Relative to the executable's folder; for example /usr/bin/../share/... resolves to
// /usr/share/... through canonicalFilePath.
#define VESTRANA_DATA_DIR "../share"
#endif

namespace vestrana {

namespace {
// A bitmap: not every shell draws an SVG given as a file.
const QString iconInDataDir = QStringLiteral("icons/hicolor/256x256/apps/ro.vestrana.Vestrana.png");

QString firstExistingFile(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        // locate() gives an empty string when nothing is found, so that candidate is skipped.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return QFileInfo(path).canonicalFilePath();
    }
    return {};
}
} // namespace

QString appIconFile()
{
    return firstExistingFile({
        QCoreApplication::applicationDirPath() + u'/' + QLatin1String(VESTRANA_DATA_DIR) + u'/' + iconInDataDir,
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, iconInDataDir),
    });
}

} // namespace vestrana
