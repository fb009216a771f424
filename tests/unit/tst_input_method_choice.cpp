/*
 * Checks the choice between the app's own on-screen keyboard and the session's input method, and
 * the probes that feed that choice. The probes are a scan of udev's database for a hardware
 * keyboard, a chassis reading that says whether the keyboard may come off, the rule for showing
 * the panel, a KeyboardWatch that reports keyboards coming and going, and the step that writes the
 * choice into Qt's environment. Data rows build an InputMethodFacts and compare only whether the
 * result is OnScreen. The file probes run against temporary folders laid out like the real ones,
 * so no test reads this machine's devices.
 */
#include "app/input_method_choice.h"
#include "core/on_screen_keyboard.h"
#include "desktop/keyboard_watch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;

// Lets std::optional<bool> be a QTest column type. Its three states stand for no keyboard (false),
// a keyboard (true) and devices unknown (empty).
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
        QTest::addColumn<bool>("mayGo");
        QTest::addColumn<bool>("onScreen");
        // In the rows below, none means no keyboard attached, some means a keyboard attached, and
        // unknown means the devices could not be read.
        const auto none = std::optional<bool>(false);
        const auto some = std::optional<bool>(true);
        const auto unknown = std::optional<bool>();
        // The columns run: override, QT_IM_MODULE, desktop name, keyboard, whether the keyboard
        // may go, and whether on-screen is expected. A phone desktop with no keyboard picks the
        // on-screen keyboard.
        QTest::newRow("phone, no keyboard") << "" << "" << "Phosh:GNOME" << none << false << true;
        // A value of wayland in QT_IM_MODULE is not taken as a session input method, so the result
        // stays on-screen, unlike ibus further down.
        QTest::newRow("phone, Qt's Wayland default") << "" << "wayland" << "Phosh:GNOME" << none << false << true;
        // An attached keyboard on a machine whose keyboard cannot go rules the on-screen keyboard
        // out, even under a phone desktop.
        QTest::newRow("keyboard attached, machine of unknown kind") << "" << "" << "Phosh:GNOME" << some << false << false;
        // Loaded with the keyboard case on: the case may come off while the app runs.
        QTest::newRow("phone with a keyboard case") << "" << "" << "Phosh:GNOME" << some << true << true;
        QTest::newRow("desktop") << "" << "" << "GNOME" << some << false << false;
        // With nothing known (no desktop name, unknown devices, no override), the choice falls
        // back to the system method.
        QTest::newRow("devices unknown: a desktop") << "" << "" << "" << unknown << false << false;
        // An input module set by the session wins over a phone desktop with no keyboard.
        QTest::newRow("session's input method") << "" << "ibus" << "Phosh:GNOME" << none << true << false;
        // Under KDE with no keyboard, the app still leaves input to the system.
        QTest::newRow("Plasma Mobile opens its own") << "" << "" << "KDE" << none << true << false;
        // When QT_IM_MODULE already names qtvirtualkeyboard, the on-screen keyboard stays, even on
        // a desktop with a keyboard.
        QTest::newRow("already asked for") << "" << "qtvirtualkeyboard" << "GNOME" << some << false << true;
        // The override 1 beats every other fact in its row: a session module, KDE and an attached
        // keyboard.
        QTest::newRow("forced on") << "1" << "ibus" << "KDE" << some << false << true;
        // The override 0 beats an explicit qtvirtualkeyboard module, a keyboard that may go and
        // the absence of any keyboard.
        QTest::newRow("forced off") << "0" << "qtvirtualkeyboard" << "" << none << true << false;
    }

    void choice()
    {
        QFETCH(QString, override);
        QFETCH(QString, imModule);
        QFETCH(QString, desktop);
        QFETCH(std::optional<bool>, keyboard);
        QFETCH(bool, mayGo);
        QFETCH(bool, onScreen);
        // The brace order must follow the field order of InputMethodFacts: override, module,
        // desktop, keyboard, may-go.
        const InputMethodFacts facts{override, imModule, desktop, keyboard, mayGo};
        // Only OnScreen against anything else is checked, so a row expecting false passes for any
        // other InputMethod value.
        QCOMPARE(chooseInputMethod(facts) == InputMethod::OnScreen, onScreen);
    }

    // udev's database: one file per device; keys alone (a phone's power and
    // volume buttons) are no keyboard.
    void keyboardFromUdev_data()
    {
        // Each entry packs a file name and its content, split at the first '='. For example,
        // c13:65=E:ID_INPUT=1… writes E:ID_INPUT=1… into a file named c13:65.
        QTest::addColumn<QStringList>("files"); // "name=content"
        QTest::addColumn<std::optional<bool>>("present");
        const QString touch = u"c13:65=E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n"_qs;
        // Keys alone means ID_INPUT_KEY without ID_INPUT_KEYBOARD, which the rows expect not to
        // count as a keyboard.
        const QString buttons = u"c13:66=E:ID_INPUT=1\nE:ID_INPUT_KEY=1\n"_qs;
        const QString keyboard = u"c13:67=E:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\n"_qs;
        // An empty folder gives no answer at all, rather than false.
        QTest::newRow("no database") << QStringList{} << std::optional<bool>();
        // A lone file with a keyboard key but no ID_INPUT=1 line is expected to leave the answer
        // unknown.
        QTest::newRow("no input device") << QStringList{u"b8:0=E:ID_INPUT_KEYBOARD=1\n"_qs} << std::optional<bool>();
        // Input devices were seen but none is a keyboard, so the answer is a definite false.
        QTest::newRow("touch screen and buttons") << QStringList{touch, buttons} << std::optional<bool>(false);
        QTest::newRow("keyboard") << QStringList{touch, buttons, keyboard} << std::optional<bool>(true);
        // An explicit ID_INPUT_KEYBOARD=0 reads as false, not as unknown.
        QTest::newRow("keyboard switched off")
            << QStringList{u"c13:68=E:ID_INPUT_KEYBOARD=0\n"_qs} << std::optional<bool>(false);
    }

    void keyboardFromUdev()
    {
        QFETCH(QStringList, files);
        QFETCH(std::optional<bool>, present);
        QTemporaryDir dir;
        for (const QString &file : files) {
            // indexOf finds the first '=', which ends the name. The later '=' signs inside the
            // udev lines stay in the content.
            const qsizetype eq = file.indexOf(u'=');
            QFile f(dir.filePath(file.left(eq)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.mid(eq + 1).toUtf8());
        }
        QCOMPARE(hardwareKeyboardPresent(dir.path()), present);
        // The same probe on a folder that does not exist must return unknown, whatever the row.
        QCOMPARE(hardwareKeyboardPresent(dir.filePath(u"missing"_qs)), std::optional<bool>());
    }

    // The app's own keyboard shows where it was loaded, while no keyboard is attached.
    void panelShown_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<std::optional<bool>>("keyboard");
        QTest::addColumn<bool>("shown");
        // The panel is shown only when the keyboard was loaded, and then only when forced or when
        // no keyboard is known to be attached.
        QTest::newRow("no keyboard") << true << false << std::optional<bool>(false) << true;
        QTest::newRow("keyboard plugged in") << true << false << std::optional<bool>(true) << false;
        // Unknown devices count as no keyboard here, so the panel shows.
        QTest::newRow("devices unknown") << true << false << std::optional<bool>() << true;
        QTest::newRow("forced, keyboard attached") << true << true << std::optional<bool>(true) << true;
        QTest::newRow("not loaded: a desktop") << false << false << std::optional<bool>(false) << false;
    }

    void panelShown()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, forced);
        QFETCH(std::optional<bool>, keyboard);
        QFETCH(bool, shown);
        QCOMPARE(onScreenKeyboardShown(loaded, forced, keyboard), shown);
    }

    // The firmware's or the device tree's word on what the machine is.
    void machineKind_data()
    {
        // An empty value leaves its file unwritten, so the probe sees a missing file rather than
        // an empty one.
        QTest::addColumn<QByteArray>("dmi"); // empty: no such file
        QTest::addColumn<QByteArray>("deviceTree");
        QTest::addColumn<bool>("mayGo");
        // In the DMI rows, the numbers are the chassis values under test, labelled by the row
        // names. Only the tablet-like kinds may lose their keyboard.
        QTest::newRow("desktop") << QByteArray("3\n") << QByteArray() << false;
        QTest::newRow("laptop") << QByteArray("10\n") << QByteArray() << false;
        QTest::newRow("tablet") << QByteArray("30\n") << QByteArray() << true;
        QTest::newRow("convertible") << QByteArray("31\n") << QByteArray() << true;
        QTest::newRow("detachable") << QByteArray("32\n") << QByteArray() << true;
        // The size 8 keeps the trailing NUL after the 7 letters of handset, as device-tree strings
        // carry one.
        QTest::newRow("phone") << QByteArray() << QByteArray("handset", 8) << true;
        QTest::newRow("board in a box") << QByteArray() << QByteArray("embedded", 9) << false;
        // With neither file present, the keyboard is taken as fixed.
        QTest::newRow("neither") << QByteArray() << QByteArray() << false;
    }

    void machineKind()
    {
        QFETCH(QByteArray, dmi);
        QFETCH(QByteArray, deviceTree);
        QFETCH(bool, mayGo);
        QTemporaryDir dir;
        auto write = [&](const QString &name, const QByteArray &content) {
            if (content.isEmpty())
                return;
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(u"chassis_type"_qs, dmi);
        write(u"chassis-type"_qs, deviceTree);
        // Both paths are passed even when a file was not written, so each probe must cope with a
        // missing file.
        QCOMPARE(keyboardMayGo(dir.filePath(u"chassis_type"_qs), dir.filePath(u"chassis-type"_qs)), mayGo);
    }

    // A keyboard plugged in and out, as udev records it: one reading once the files settle.
    void keyboardsComeAndGo()
    {
        QTemporaryDir dir;
        auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(u"c13:65"_qs, "E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n");
        // The spy is attached after construction, so the first reading of the folder as built is
        // not counted.
        KeyboardWatch watch(dir.path());
        QSignalSpy changed(&watch, &KeyboardWatch::presentChanged);
        // A touch screen alone means the devices are known and there is no keyboard.
        QCOMPARE(watch.present(), std::optional<bool>(false));

        // Two files land in a row. The keyboard file flips the reading, and the mouse file must
        // not add a second change.
        write(u"c13:67"_qs, "E:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\n");
        write(u"c13:68"_qs, "E:ID_INPUT=1\nE:ID_INPUT_MOUSE=1\n");
        // QTRY_COMPARE spins the event loop until the watch notices, up to its default timeout.
        QTRY_COMPARE(watch.present(), std::optional<bool>(true));
        QTest::qWait(300); // proves the mouse brings no second change: a short bound
        QCOMPARE(changed.size(), 1);

        // Removing the keyboard's file plays the unplug.
        QVERIFY(QFile::remove(dir.filePath(u"c13:67"_qs)));
        QTRY_COMPARE(watch.present(), std::optional<bool>(false));
        QCOMPARE(changed.size(), 2);
        // Something else changes: nothing to say.
        write(u"c13:69"_qs, "E:ID_INPUT=1\nE:ID_INPUT_KEY=1\n");
        QTest::qWait(400); // proves nothing arrives: a short bound
        QCOMPARE(changed.size(), 2);
    }

    // The override alone decides, and the choice reaches Qt through QT_IM_MODULE.
    void overrideSetsQtsInputMethod()
    {
        // These calls set the real process environment, which applyInputMethodChoice reads. While
        // the override is set, the other facts of this machine do not matter.
        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "1");
        qunsetenv("QT_IM_MODULE");
        QCOMPARE(applyInputMethodChoice(), InputMethod::OnScreen);
        // The on-screen choice reaches Qt as the module name written into QT_IM_MODULE.
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));
        // Qt's keyboard never opens a window of its own: the app shows its panel, or none.
        QCOMPARE(qgetenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE"), QByteArray("1"));

        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "0");
        // The value 0 removes the QT_IM_MODULE written above, leaving Qt to its own default.
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QVERIFY(!qEnvironmentVariableIsSet("QT_IM_MODULE"));

        // A module that the session set itself survives an override of 0.
        qputenv("QT_IM_MODULE", "ibus");
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));

        // A value that is neither is ignored with a warning: the session's own stays.
        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "yes");
        // ignoreMessage must come before the call. QTest fails the function if the warning never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, "Ignoring VESTRANA_ON_SCREEN_KEYBOARD=yes: expected 0 or 1");
        QCOMPARE(applyInputMethodChoice(), InputMethod::System);
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));
        // Both variables are unset so that later functions in this process do not inherit them.
        qunsetenv("VESTRANA_ON_SCREEN_KEYBOARD");
        qunsetenv("QT_IM_MODULE");
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInputMethodChoice)
#include "tst_input_method_choice.moc"
