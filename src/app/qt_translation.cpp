/*
 * Loads the compiled-in Romanian Qt translation and installs it; the application parents the
 * translator, and on either failure a warning is logged, the translator deleted and false
 * returned, leaving Qt's texts in English.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslation, "QtTranslation")

namespace vestrana {

bool installQtTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    const QString file = QStringLiteral(":/i18n/qt_ro.qm");
    if (!translator->load(file)) {
        qCWarning(lcQtTranslation, "Loading %s failed: not found or not a translation", qPrintable(file));
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator)) {
        qCWarning(lcQtTranslation, "Installing %s failed: the translation is empty", qPrintable(file));
        delete translator;
        return false;
    }
    return true;
}

} // namespace vestrana
