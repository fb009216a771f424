#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// What the About view shows about this build and where it keeps the user's
// files. Constant for the life of the process.
class AppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString preferencesFile READ preferencesFile CONSTANT)
    Q_PROPERTY(QString recordingsFolder READ recordingsFolder CONSTANT)
    Q_PROPERTY(bool onScreenKeyboard READ onScreenKeyboard CONSTANT)
public:
    explicit AppInfo(QObject *parent = nullptr);

    static QString version();
    // Paths as a person reads them: the home folder written as "~".
    static QString preferencesFile();
    static QString recordingsFolder();
    // Whether text is typed on the app's own keyboard (chosen at start-up).
    static bool onScreenKeyboard();

    static QString shortenHome(const QString &path, const QString &home);
};

} // namespace vestrana
