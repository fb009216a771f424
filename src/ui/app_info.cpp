#include "ui/app_info.h"

#include "audio/recording_service.h"
#include "storage/json_preferences_store.h"
#include "vestrana_version.h"

#include <QDir>

namespace vestrana {

AppInfo::AppInfo(QObject *parent)
    : QObject(parent)
{
}

QString AppInfo::version()
{
    return QStringLiteral(VESTRANA_VERSION);
}

bool AppInfo::onScreenKeyboard()
{
    return qgetenv("QT_IM_MODULE") == "qtvirtualkeyboard";
}

QString AppInfo::shortenHome(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString AppInfo::preferencesFile()
{
    return shortenHome(JsonPreferencesStore::defaultFilePath(), QDir::homePath());
}

QString AppInfo::recordingsFolder()
{
    return shortenHome(RecordingService::recordingsFolderIn(RecordingService::defaultDocumentsDir()),
                       QDir::homePath())
        + QLatin1Char('/');
}

} // namespace vestrana
