import QtQuick
import QtQuick.Controls
import Vestrana

// The modal sheet the pickers slide up in: a drag handle, a title and the
// content, on a surface panel with rounded top corners at the bottom of the
// window. A tap outside, a drag down or Escape closes it. Open it with
// open(); the content goes inside:
//     ZenBottomSheet { title: "..."; SomePicker { width: parent.width } }
ZenModalLayer {
    id: root

    // The content; a sheet that is not dismissible shows no drag handle.
    default property alias content: body.data

    // 0 below the window's edge, 1 in place: what the transitions run.
    property real _shown: 0
    // How far a drag has pulled the sheet down from its place.
    property real _pulled: 0

    surface: sheet

    enter: Transition {
        NumberAnimation { property: "_shown"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "_shown"; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
    onAboutToShow: _pulled = 0

    contentItem: Item {
        TapHandler { onTapped: (point) => root._tapped(point) }

        Item {
            id: sheet
            objectName: "sheetSurface"
            width: parent.width
            // As tall as the content, up to the whole window; beyond that the
            // content scrolls under the handle and the title.
            height: top.height + flick.height
            y: parent.height - height + (1 - root._shown) * (height + root.bottomPadding) + root._pulled

            // Down to the window's edge, behind an on-screen keyboard too.
            Rectangle {
                anchors { fill: parent; bottomMargin: -root.bottomPadding }
                radius: 28
                color: Theme.zen.surface
            }
            // Square off the lower corners: only the top is rounded.
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: -root.bottomPadding }
                height: 28 + root.bottomPadding
                color: Theme.zen.surface
            }

            Column {
                id: top
                width: parent.width
                topPadding: Theme.zen.spacingSm + 4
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
            }

            ZenFlickable {
                id: flick
                objectName: "sheetFlickable"
                y: top.height
                width: parent.width
                // From the layer's own size, known before it first opens (its
                // content item is sized only then): a sheet scrolling for a
                // moment would flash its scroll bar.
                height: Math.max(0, Math.min(panel.implicitHeight, root.height - root.bottomPadding - top.height))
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
                        topPadding: Theme.zen.spacingMd
                        bottomPadding: Theme.zen.spacingLg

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

            // Pulled down by the handle, the title or the content; let go far
            // or fast enough, it closes, else it settles back.
            DragHandler {
                id: pull
                enabled: root.dismissible && root.opened
                target: null
                xAxis.enabled: false
                onTranslationChanged: root._pulled = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (root._pulled > sheet.height / 3 || centroid.velocity.y > 1000)
                        root.close()
                    else
                        settle.start()
                }
            }
            NumberAnimation {
                id: settle
                target: root
                property: "_pulled"
                to: 0
                duration: 150
                easing.type: Easing.OutCubic
            }
        }
    }
}
