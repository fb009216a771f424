#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

class KeyboardWatch;

// What the About view shows about this build and where it keeps the user's
// files, and whether the app's own keyboard shows.
class AppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString preferencesFile READ preferencesFile CONSTANT)
    Q_PROPERTY(QString recordingsFolder READ recordingsFolder CONSTANT)
    Q_PROPERTY(QString journalFile READ journalFile CONSTANT)
    Q_PROPERTY(bool onScreenKeyboard READ onScreenKeyboard NOTIFY onScreenKeyboardChanged)
public:
    // udevDataDir: where keyboards coming and going are seen (tests point it elsewhere).
    explicit AppInfo(QObject *parent = nullptr, const QString &udevDataDir = QStringLiteral("/run/udev/data"));

    static QString version();
    // Paths as a person reads them: the home folder written as "~".
    static QString preferencesFile();
    static QString recordingsFolder();
    static QString journalFile();
    // Whether the app's own keyboard shows: where start-up loaded it, while
    // no hardware keyboard is attached.
    bool onScreenKeyboard() const { return m_onScreenKeyboard; }

    static QString shortenHome(const QString &path, const QString &home);

signals:
    void onScreenKeyboardChanged();

private:
    void followKeyboard();
    bool shownNow() const;

    bool m_loaded = false; // start-up loaded the on-screen keyboard's input method
    bool m_forced = false; // VESTRANA_ON_SCREEN_KEYBOARD=1
    KeyboardWatch *m_keyboardWatch = nullptr;
    bool m_onScreenKeyboard = false;
};

} // namespace vestrana
