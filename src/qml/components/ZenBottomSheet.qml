import QtQuick
import QtQuick.Controls
import Vestrana

// The modal sheet the pickers slide up in: a drag handle, a title and the
// content, on a surface panel with rounded top corners. A tap outside, a drag
// down or Escape closes it. Open it with open(); the content goes inside:
//     ZenBottomSheet { title: "..."; SomePicker { width: parent.width } }
Drawer {
    id: root

    property string title
    // A sheet that is not dismissible closes only through its own buttons:
    // no tap outside, no drag down, no Escape, and no drag handle.
    property bool dismissible: true
    default property alias content: body.data

    // The control that held the focus when this opened gets it back on close;
    // when that one is gone or hidden, fallbackFocus does.
    property Item returnFocus: null
    property Item fallbackFocus: null
    onAboutToShow: {
        if (!returnFocus && parent)
            returnFocus = parent.Window.activeFocusItem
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

    edge: Qt.BottomEdge
    modal: true
    dim: true
    // Only the host opens it; no swipe up from the window edge.
    dragMargin: 0
    interactive: dismissible
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    focus: true
    padding: 0

    width: parent ? parent.width : 0
    // As tall as the content, up to the whole window; beyond that the panel
    // scrolls. A sheet's padding (room for an on-screen keyboard) adds to it.
    height: parent ? Math.min(panel.implicitHeight + topPadding + bottomPadding, parent.height)
                   : panel.implicitHeight

    Overlay.modal: ZenScrim {}

    // A screen reader meets the sheet as a dialog named by its title: the
    // popup's own item is a page, which takes its accessible name from its title.
    Binding {
        target: root.contentItem ? root.contentItem.parent : null
        property: "title"
        value: root.title
        when: root.contentItem !== null && root.contentItem.parent !== null
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: Theme.zen.surface
        }
        // Square off the lower corners: only the top is rounded.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 28
            color: Theme.zen.surface
        }
    }

    contentItem: ZenFlickable {
        id: flick
        objectName: "sheetFlickable"
        contentHeight: panel.implicitHeight
        interactive: contentHeight > height


        FocusScope {
            id: panel
            focus: true
            width: flick.width
            implicitHeight: column.implicitHeight

            Column {
                id: column
                width: parent.width
                topPadding: Theme.zen.spacingSm + 4
                bottomPadding: Theme.zen.spacingLg
                spacing: Theme.zen.spacingMd

                Rectangle {
                    objectName: "dragHandle"
                    visible: root.dismissible
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32
                    height: 4
                    radius: 2
                    color: Theme.zen.muted
                    Accessible.ignored: true
                }

                ZenText {
                    objectName: "sheetTitle"
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.title
                    role: ZenText.MediumTitle
                    Accessible.ignored: true
                }

                // On a wide window the content keeps a phone-like width in the middle.
                Item {
                    id: body
                    width: Math.min(parent.width - 2 * Theme.zen.spacingLg, 560)
                    x: (parent.width - width) / 2
                    implicitHeight: childrenRect.height
                    height: implicitHeight
                }
            }
        }
    }
}
