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
        value: root.visible && root.contentHeight > root.height + 1
        delayed: true
    }
    ScrollBar.vertical: ScrollBar {
        interactive: false
        policy: root._overflows ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        Accessible.ignored: true
    }

    function reveal(item) {
        if (!item || !_contains(item))
            return
        const margin = 8
        const top = item.mapToItem(contentItem, 0, 0).y - margin
        const bottom = top + item.height + 2 * margin
        const maxY = Math.max(0, contentHeight - height)
        if (top < contentY)
            contentY = Math.max(0, top)
        else if (bottom > contentY + height)
            contentY = Math.min(maxY, bottom - height)
    }

    function _contains(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p === contentItem)
                return true
        }
        return false
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            if (root) // gone while the window is torn down
                root.reveal(root.Window.activeFocusItem)
        }
    }
}
