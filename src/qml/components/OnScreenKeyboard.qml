import QtQuick
import QtQuick.Controls
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings

// The app's own keyboard, Romanian (ă â î ș ț under a, i, s, t held down),
// for a touch screen with no keyboard where the system's does not open. It
// lies at the bottom of the window, over everything; dialogs and sheets make
// room for it through Qt.inputMethod.keyboardRectangle.
InputPanel {
    id: panel
    objectName: "onScreenKeyboard"

    readonly property Item _root: Window.window ? Window.window.contentItem.parent : null
    readonly property Item _overlay: Overlay.overlay

    // The open popup (its item sits on the overlay) that holds item, else the
    // window. An open popup takes every touch outside itself, so the keyboard
    // lives inside the popup whose field it types into.
    function _hostOf(item) {
        for (let i = item; i && _overlay; i = i.parent) {
            if (i.parent === _overlay)
                return i
        }
        return _root
    }

    parent: _hostOf(Window.activeFocusItem)
    z: 1000002
    // The overlay covers the window from its corner, so a popup's own place
    // is all there is to undo.
    x: parent && parent !== _root ? -parent.x : 0
    // Delayed: a dialog that moves up for the keyboard moves its popup, and
    // with it the place to undo.
    Binding on y {
        delayed: true
        value: (panel.parent && panel.parent !== panel._root ? -panel.parent.y : 0)
               + (panel._root ? panel._root.height : 0) - (panel.active ? panel.height : 0)
    }
    width: _root ? _root.width : 0
    visible: active

    // The built-in style is drawn 800/2560 of its width tall, too low for a
    // thumb on a phone: about 0.6 of the width, at most 0.4 of the window's
    // height (a dialog stays whole above it when held sideways). Its
    // letters grow with the height it is drawn at for its design height.
    Binding {
        target: panel.keyboard.style
        when: panel.keyboard.style !== null && panel._root !== null
        property: "keyboardDesignWidth"
        value: panel.keyboard.style.keyboardDesignHeight
               / Math.min(0.6, 0.4 * panel._root.height / Math.max(1, panel.width))
    }

    Component.onCompleted: {
        VirtualKeyboardSettings.locale = "ro_RO"
        VirtualKeyboardSettings.activeLocales = ["ro_RO"]
    }
    // Unloaded when a keyboard is plugged in: Qt would go on reporting the
    // panel's last place, and dialogs would make room for a panel not there.
    Component.onDestruction: InputContext.priv.keyboardRectangle = Qt.rect(0, 0, 0, 0)
}
