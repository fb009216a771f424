#pragma once

#include <QString>
#include <optional>

namespace vestrana {

// Which keyboard types into the app's text fields. Qt 6.4's Wayland client
// speaks text-input v1/v2 only, so on a phone shell that offers v3 the
// system's keyboard never opens: there the app shows its own on-screen one.
struct InputMethodFacts
{
    QString overrideValue;  // VESTRANA_ON_SCREEN_KEYBOARD: "1" on, "0" off, empty: decide
    QString imModule;       // QT_IM_MODULE as the session set it
    QString currentDesktop; // XDG_CURRENT_DESKTOP
    std::optional<bool> hardwareKeyboard; // unknown where the system lists no input devices
    // A phone, tablet or convertible: a keyboard there may be unplugged or
    // folded away while the app runs.
    bool keyboardMayGo = false;
};

enum class InputMethod { System, OnScreen };

// Pure: the choice for these facts. An unknown keyboard counts as present,
// so a desktop keeps its own input method. Where a keyboard may go, the
// on-screen one is loaded even with a keyboard attached (Qt picks its input
// method once, at start): it then shows only while none is attached.
InputMethod chooseInputMethod(const InputMethodFacts &facts);

// Whether the machine says it is a phone, tablet or convertible: the
// firmware's chassis type (x86) or the device tree's (ARM phones).
bool keyboardMayGo(const QString &dmiChassis = QStringLiteral("/sys/class/dmi/id/chassis_type"),
                   const QString &deviceTreeChassis = QStringLiteral("/proc/device-tree/chassis-type"));

// Reads the facts from the environment and the system and, for the
// on-screen keyboard, sets QT_IM_MODULE (and keeps Qt's keyboard from opening
// a window of its own while the app shows none). Call before the QGuiApplication.
InputMethod applyInputMethodChoice();

} // namespace vestrana
