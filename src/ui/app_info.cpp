/*
 * Gives QML the app's version, the paths of its preferences file, recordings folder and journal
 * shortened against the home folder, and whether the on-screen keyboard should show. The keyboard
 * answer is computed once at construction and recomputed whenever a KeyboardWatch reports
 * keyboards appearing or disappearing.
 */
#include "ui/app_info.h"

#include "audio/recording_service.h"
#include "core/on_screen_keyboard.h"
#include "desktop/keyboard_watch.h"
#include "storage/journal_store.h"
#include "storage/json_preferences_store.h"
#include "vestrana_version.h"

#include <QDir>

namespace vestrana {

AppInfo::AppInfo(QObject *parent, const QString &udevDataDir)
    : QObject(parent)
{
    // Start-up chose the input method once for the process; the panel
    // follows the keyboards from then on, unless it was asked for outright.
    m_loaded = qgetenv("QT_IM_MODULE") == "qtvirtualkeyboard";
    m_forced = qgetenv("VESTRANA_ON_SCREEN_KEYBOARD") == "1";
    // The watch exists only when the virtual keyboard module is loaded and not forced. Otherwise
    // shownNow passes no presence, and the answer stays fixed for the process.
    if (m_loaded && !m_forced) {
        m_keyboardWatch = new KeyboardWatch(udevDataDir, this);
        connect(m_keyboardWatch, &KeyboardWatch::presentChanged, this, &AppInfo::followKeyboard);
    }
    m_onScreenKeyboard = shownNow();
}

bool AppInfo::shownNow() const
{
    return onScreenKeyboardShown(m_loaded, m_forced,
                                 m_keyboardWatch ? m_keyboardWatch->present() : std::optional<bool>());
}

void AppInfo::followKeyboard()
{
    const bool shown = shownNow();
    // Presence may change without changing the outcome, so the signal fires only when the shown
    // state does.
    if (shown == m_onScreenKeyboard)
        return;
    m_onScreenKeyboard = shown;
    emit onScreenKeyboardChanged();
}

QString AppInfo::version()
{
    return QStringLiteral(VESTRANA_VERSION);
}

QString AppInfo::shortenHome(const QString &path, const QString &home)
{
    // An empty home or a home of / is left alone, and the path is returned as given.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a sibling folder from matching: with home /home/u, the path /home/u/x
    // becomes ~/x, but /home/u2/x stays as it is.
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

QString AppInfo::journalFile()
{
    return shortenHome(JournalStore::defaultFilePath(), QDir::homePath());
}

} // namespace vestrana
