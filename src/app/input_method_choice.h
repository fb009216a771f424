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
};

enum class InputMethod { System, OnScreen };

// Pure: the choice for these facts. An unknown keyboard counts as present,
// so a desktop keeps its own input method.
InputMethod chooseInputMethod(const InputMethodFacts &facts);

// Whether udev's database (one file per device under dataDir) lists a
// keyboard; nullopt when it lists no input device at all.
std::optional<bool> hardwareKeyboardPresent(const QString &dataDir = QStringLiteral("/run/udev/data"));

// Reads the facts from the environment and the system and, for the
// on-screen keyboard, sets QT_IM_MODULE. Call before the QGuiApplication.
InputMethod applyInputMethodChoice();

} // namespace vestrana
