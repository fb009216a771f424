#include "fake_preferences_store.h"
#include "providers/provider_container.h"
#include "providers/session_provider.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VestranaPlugin)

using namespace vestrana;

// Each test file gets its own engine; give every engine a fresh container
// over an in-memory store, as start-up does with the real one.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto *store = new test::FakePreferencesStore(engine);
        auto *container = new ProviderContainer(engine);
        container->overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, store);
        container->attach(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vestrana_qml, Setup)

#include "tst_qml.moc"
