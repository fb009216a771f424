#pragma once

#include <optional>

namespace vestrana {

// Whether the app's own keyboard is shown: only where start-up loaded its
// input method, and then only while no hardware keyboard is attached (none
// known counts as none), unless it was asked for outright. Hidden, keys from
// a keyboard plugged in later still reach the text fields.
constexpr bool onScreenKeyboardShown(bool inputMethodLoaded, bool forced, std::optional<bool> keyboardAttached)
{
    return inputMethodLoaded && (forced || !keyboardAttached.value_or(false));
}

} // namespace vestrana
