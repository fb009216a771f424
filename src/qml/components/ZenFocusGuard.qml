import QtQuick

// The keyboard focus never rests on a hidden control: when the focused
// control hides and nothing has taken the focus from it, the control that
// replaces it (its focusReplacement) or else the next one in the Tab order
// takes it. A hidden item keeps the focus and the keys otherwise.
QtObject {
    id: root

    // The window whose focus it watches (a Window; typed loosely so that any window item fits).
    required property var window

    function moveFocusOffHidden() {
        const item = window ? window.activeFocusItem : null
        if (!item || item.visible)
            return
        const replacement = item.focusReplacement
        if (replacement && replacement.visible) {
            replacement.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        let next = item.nextItemInFocusChain(true)
        while (next && next !== item && !next.visible)
            next = next.nextItemInFocusChain(true)
        if (next && next !== item)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    property Connections _watch: Connections {
        target: root.window ? root.window.activeFocusItem : null
        ignoreUnknownSignals: true
        function onVisibleChanged() { Qt.callLater(root.moveFocusOffHidden) }
    }
}
