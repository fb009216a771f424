/*
 * Decides, before the application object exists, whether text fields use the session's input
 * method or Qt's on-screen keyboard, and sets the environment to match. applyInputMethodChoice
 * gathers the environment and, when no valid override is given, the hardware facts;
 * chooseInputMethod turns them into a choice by a fixed order of checks; keyboardMayGo reads the
 * chassis type from the firmware or the device tree.
 */
#include "app/input_method_choice.h"

#include "desktop/keyboard_watch.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInputMethod, "InputMethod")

namespace vestrana {

namespace {
const char onScreenModule[] = "qtvirtualkeyboard";
} // namespace

InputMethod chooseInputMethod(const InputMethodFacts &facts)
{
    // The override is checked first, so "1" or "0" wins over every other fact.
    if (facts.overrideValue == QLatin1String("1"))
        return InputMethod::OnScreen;
    if (facts.overrideValue == QLatin1String("0"))
        return InputMethod::System;
    if (facts.imModule == QLatin1String(onScreenModule))
        return InputMethod::OnScreen;
    // An input method the session chose (ibus, fcitx, maliit...) brings its own keyboard.
    if (!facts.imModule.isEmpty() && facts.imModule != QLatin1String("wayland"))
        return InputMethod::System;
    // Plasma Mobile's compositor speaks text-input v2, which Qt's client does too.
    if (facts.currentDesktop.split(QLatin1Char(':')).contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return InputMethod::System;
    if (facts.keyboardMayGo)
        return InputMethod::OnScreen;
    // Worked case: no override, QT_IM_MODULE empty, desktop "GNOME", not a tablet and no keyboard
    // found gives OnScreen; the same with the keyboard unknown gives System.
    return facts.hardwareKeyboard.value_or(true) ? InputMethod::System : InputMethod::OnScreen;
}

bool keyboardMayGo(const QString &dmiChassis, const QString &deviceTreeChassis)
{
    // SMBIOS chassis types: 30 tablet, 31 convertible, 32 detachable.
    QFile dmi(dmiChassis);
    if (dmi.open(QIODevice::ReadOnly)) {
        // Text that does not parse becomes 0 and counts as no tablet; when this file opens, the
        // device tree is never consulted.
        const int type = dmi.readAll().trimmed().toInt();
        return type == 30 || type == 31 || type == 32;
    }
    // The device tree's chassis-type, a string ending in NUL.
    QFile tree(deviceTreeChassis);
    if (tree.open(QIODevice::ReadOnly)) {
        // Removing the NUL turns "handset\0" into "handset", which then matches.
        const QByteArray type = tree.readAll().replace('\0', QByteArray()).trimmed();
        return type == "handset" || type == "tablet" || type == "convertible";
    }
    return false;
}

InputMethod applyInputMethodChoice()
{
    InputMethodFacts facts{
        .overrideValue = qEnvironmentVariable("VESTRANA_ON_SCREEN_KEYBOARD"),
        .imModule = qEnvironmentVariable("QT_IM_MODULE"),
        .currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        .hardwareKeyboard = std::nullopt,
    };
    // A value other than empty, "0" or "1" is warned about and cleared, so it falls back to
    // automatic detection.
    if (!facts.overrideValue.isEmpty() && facts.overrideValue != QLatin1String("0")
        && facts.overrideValue != QLatin1String("1")) {
        qCWarning(lcInputMethod, "Ignoring VESTRANA_ON_SCREEN_KEYBOARD=%s: expected 0 or 1",
                  qPrintable(facts.overrideValue));
        facts.overrideValue.clear();
    }
    // The hardware is probed only without an override, since chooseInputMethod returns on "0" or
    // "1" before looking at it.
    if (facts.overrideValue.isEmpty()) {
        facts.hardwareKeyboard = hardwareKeyboardPresent();
        facts.keyboardMayGo = keyboardMayGo();
    }
    const InputMethod choice = chooseInputMethod(facts);
    // For an override of "0" while the session had chosen qtvirtualkeyboard, the variable is
    // removed so Qt falls back to its own default.
    if (choice == InputMethod::OnScreen) {
        qputenv("QT_IM_MODULE", onScreenModule);
        // Its panel is the app's, shown only while no keyboard is attached.
        qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
    }
    else if (facts.overrideValue == QLatin1String("0") && facts.imModule == QLatin1String(onScreenModule))
        qunsetenv("QT_IM_MODULE");
    return choice;
}

} // namespace vestrana
