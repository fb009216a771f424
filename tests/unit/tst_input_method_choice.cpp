#include "app/input_method_choice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;

Q_DECLARE_METATYPE(std::optional<bool>)

class TestInputMethodChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("imModule");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<std::optional<bool>>("keyboard");
        QTest::addColumn<bool>("onScreen");
        const auto none = std::optional<bool>(false);
        const auto some = std::optional<bool>(true);
        const auto unknown = std::optional<bool>();
        QTest::newRow("phone, no keyboard") << "" << "" << "Phosh:GNOME" << none << true;
        QTest::newRow("phone, Qt's Wayland default") << "" << "wayland" << "Phosh:GNOME" << none << true;
        QTest::newRow("phone with a keyboard case") << "" << "" << "Phosh:GNOME" << some << false;
        QTest::newRow("desktop") << "" << "" << "GNOME" << some << false;
        QTest::newRow("devices unknown: a desktop") << "" << "" << "" << unknown << false;
        QTest::newRow("session's input method") << "" << "ibus" << "Phosh:GNOME" << none << false;
        QTest::newRow("Plasma Mobile opens its own") << "" << "" << "KDE" << none << false;
        QTest::newRow("already asked for") << "" << "qtvirtualkeyboard" << "GNOME" << some << true;
        QTest::newRow("forced on") << "1" << "ibus" << "KDE" << some << true;
        QTest::newRow("forced off") << "0" << "qtvirtualkeyboard" << "" << none << false;
    }

    void choice()
    {
        QFETCH(QString, override);
        QFETCH(QString, imModule);
        QFETCH(QString, desktop);
        QFETCH(std::optional<bool>, keyboard);
        QFETCH(bool, onScreen);
        const InputMethodFacts facts{override, imModule, desktop, keyboard};
        QCOMPARE(chooseInputMethod(facts) == InputMethod::OnScreen, onScreen);
    }

    // udev's database: one file per device; keys alone (a phone's power and
    // volume buttons) are no keyboard.
    void keyboardFromUdev_data()
    {
        QTest::addColumn<QStringList>("files"); // "name=content"
        QTest::addColumn<std::optional<bool>>("present");
        const QString touch = u"c13:65=E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n"_qs;
        const QString buttons = u"c13:66=E:ID_INPUT=1\nE:ID_INPUT_KEY=1\n"_qs;
        const QString keyboard = u"c13:67=E:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\n"_qs;
        QTest::newRow("no database") << QStringList{} << std::optional<bool>();
        QTest::newRow("no input device") << QStringList{u"b8:0=E:ID_INPUT_KEYBOARD=1\n"_qs} << std::optional<bool>();
        QTest::newRow("touch screen and buttons") << QStringList{touch, buttons} << std::optional<bool>(false);
        QTest::newRow("keyboard") << QStringList{touch, buttons, keyboard} << std::optional<bool>(true);
        QTest::newRow("keyboard switched off")
            << QStringList{u"c13:68=E:ID_INPUT_KEYBOARD=0\n"_qs} << std::optional<bool>(false);
    }

    void keyboardFromUdev()
    {
        QFETCH(QStringList, files);
        QFETCH(std::optional<bool>, present);
        QTemporaryDir dir;
        for (const QString &file : files) {
            const qsizetype eq = file.indexOf(u'=');
            QFile f(dir.filePath(file.left(eq)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.mid(eq + 1).toUtf8());
        }
        QCOMPARE(hardwareKeyboardPresent(dir.path()), present);
        QCOMPARE(hardwareKeyboardPresent(dir.filePath(u"missing"_qs)), std::optional<bool>());
    }

    // The override alone decides, and the choice reaches Qt through QT_IM_MODULE.
    void overrideSetsQtsInputMethod()
    {
        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "1");
        qunsetenv("QT_IM_MODULE");
        QCOMPARE(applyInputMethodChoice(), InputMethod::OnScreen);
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));

        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "0");
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QVERIFY(!qEnvironmentVariableIsSet("QT_IM_MODULE"));

        qputenv("QT_IM_MODULE", "ibus");
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));

        // A value that is neither is ignored with a warning: the session's own stays.
        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "yes");
        QTest::ignoreMessage(QtWarningMsg, "Ignoring VESTRANA_ON_SCREEN_KEYBOARD=yes: expected 0 or 1");
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));
        qunsetenv("VESTRANA_ON_SCREEN_KEYBOARD");
        qunsetenv("QT_IM_MODULE");
    }
};

QTEST_GUILESS_MAIN(TestInputMethodChoice)
#include "tst_input_method_choice.moc"
