/*
 * Imports the statically linked QML plugin and hands control to runApplication.
 */
#include "app/startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VestranaPlugin)

int main(int argc, char **argv)
{
    return vestrana::runApplication(argc, argv);
}
