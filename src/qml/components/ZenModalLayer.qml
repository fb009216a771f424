import QtQuick
import QtQuick.Controls
import Vestrana

// What every sheet and dialog stands on: a modal popup as large as the
// window, which draws its visible part (the surface) inside. A screen reader
// takes the nearest dialog for the window and measures every control from its
// corner; a popup only as large as what it draws would make each position
// inside it wrong. The dimmed rest of the window is the layer's own: a tap
// there closes a dismissible one, as does Escape. A layer's content item
// holds its surface and a TapHandler that calls _tapped().
Popup {
    id: root

    // Names the layer for a screen reader, which meets it as a dialog.
    property string title
    // One that is not dismissible closes only through its own buttons.
    property bool dismissible: true
    // The drawn part; a tap outside it is a tap outside the sheet or dialog.
    property Item surface: null

    // The control that held the focus when this opened gets it back on close;
    // when that one is gone or hidden, fallbackFocus does.
    property Item returnFocus: null
    property Item fallbackFocus: null
    // Opened from the keyboard, the focus goes to the first control on the
    // surface (an option group's chosen member), so the arrows and Enter work
    // at once; a click leaves it where Qt puts it.
    property bool _fromKeyboard: false
    onAboutToShow: {
        _fromKeyboard = parent ? ZenFocus.keyboardHeld(parent.Window) : false
        if (!returnFocus && parent)
            returnFocus = parent.Window.activeFocusItem
        if (_fromKeyboard)
            Qt.callLater(_focusSurface)
    }
    function _focusSurface() {
        if (!visible || !surface)
            return
        // A control that took the focus itself (a name field, the wheel) keeps it.
        const held = surface.Window.activeFocusItem
        if (!held || !held.activeFocusOnTab || !ZenFocus.contains(surface, held))
            ZenFocus.focusFirstIn(surface)
    }
    // Counted while shown: the page beneath leaves the accessibility tree.
    property bool _modalCounted: false
    onVisibleChanged: ZenModal.track(root, visible)
    Component.onDestruction: ZenModal.track(root, false)
    onClosed: {
        const target = returnFocus
        returnFocus = null
        ZenFocus.restore(target, fallbackFocus)
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: true
    focus: true
    closePolicy: dismissible ? Popup.CloseOnEscape : Popup.NoAutoClose
    padding: 0
    // What the surface is laid out in stays above an on-screen keyboard.
    bottomPadding: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

    Overlay.modal: ZenScrim {}

    // The popup's own item is a page, which takes its accessible name from its title.
    Binding {
        target: root.contentItem ? root.contentItem.parent : null
        property: "title"
        value: root.title
        when: root.contentItem !== null && root.contentItem.parent !== null
    }

    background: null

    // For a TapHandler over the whole layer (in the content item: Qt 6.4
    // delivers no tap to one in the background alone). A handler, not a press
    // area, so that nothing else counts as pressable; it hears presses that
    // items over it took too, and acts only on one that landed on the layer
    // itself: not on the surface, nor on what lies over the layer (the
    // on-screen keyboard).
    function _tapped(point) {
        if (!dismissible || !opened)
            return
        const layer = contentItem.parent
        const at = layer.mapFromItem(null, point.scenePressPosition.x, point.scenePressPosition.y)
        for (let i = 0; i < layer.children.length; ++i) {
            const child = layer.children[i]
            if (child === contentItem || !child.visible)
                continue
            const p = child.mapFromItem(layer, at.x, at.y)
            if (child.contains(p))
                return
        }
        const s = surface
        const p = s ? s.mapFromItem(layer, at.x, at.y) : null
        if (!s || !s.contains(p))
            close()
    }
}
