import QtQuick
import QtQuick.Controls

// A vertical scrolling area that brings the control with keyboard focus into
// view, so tabbing never leaves the focus mark off screen.
Flickable {
    id: root

    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    // Shown for as long as there is more to scroll to, not only while moving:
    // on a small screen it is what tells that the page goes on.
    // Delayed, and only once shown: while a sheet is made and laid out, its
    // content's height can run ahead of its own for a moment, and the bar
    // would flash.
    property bool _overflows: false
    Binding on _overflows {
        // Kept as it was while hidden (a page under a sheet).
        value: root.contentHeight > root.height + 1 && (root.visible || root._overflows)
        delayed: true
    }
    ScrollBar.vertical: ScrollBar {
        interactive: false
        policy: root._overflows ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        Accessible.ignored: true
    }

    function reveal(item) {
        if (item && item !== contentItem && ZenFocus.contains(contentItem, item))
            ZenFocus.reveal(root, item)
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            if (root) // gone while the window is torn down
                root.reveal(root.Window.activeFocusItem)
        }
    }
    // Rows added or gone above the focused control (the formulas of the other
    // gender) move it: it is brought back into view.
    onContentHeightChanged: Qt.callLater(_revealFocus)
    function _revealFocus() {
        if (root && root.Window.window)
            reveal(root.Window.activeFocusItem)
    }
}
