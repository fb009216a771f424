import QtQuick
import QtQuick.Controls
import Vestrana

// A small centred question: a title, the content, and "Anulează" (or its own
// cancel text) next to the confirming action at the end. accepted() is the
// only answer that counts; cancel, Escape and a tap outside only close it.
// A dialog of its own kind sets its own header and footer items.
ZenModalLayer {
    id: root

    signal accepted()
    signal rejected()

    property string confirmText
    property string cancelText: "Anulează"
    property color confirmColor: Theme.zen.accent
    // The card's width on a wide window.
    property real cardWidth: 400
    // The content goes between the title and the buttons.
    default property alias content: body.data
    property Item header: titleText
    property Item footer: buttons

    function accept() {
        accepted()
        close()
    }
    function reject() {
        rejected()
        close()
    }

    surface: card

    enter: Transition {
        NumberAnimation { target: card; property: "scale"; from: 0.9; to: 1.0; duration: 220; easing.type: Easing.OutQuint }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { target: card; property: "scale"; from: 1.0; to: 0.9; duration: 220; easing.type: Easing.OutQuint }
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: 150; easing.type: Easing.OutCubic }
    }

    // Header and footer items of a dialog's own kind take the places of the built-in ones.
    Component.onCompleted: {
        for (const [item, place] of [[header, headerPlace], [footer, footerPlace]]) {
            if (item && item.parent !== place) {
                item.parent = place
                item.width = Qt.binding(() => place.width)
            }
        }
    }

    contentItem: Item {
        TapHandler { onTapped: (point) => root._tapped(point) }

        // Centred in what the window leaves above an on-screen keyboard; one
        // taller than that keeps its title in view.
        Rectangle {
            id: card
            objectName: "dialogCard"
            width: Math.min(parent.width - 2 * Theme.zen.spacingLg, root.cardWidth)
            height: column.implicitHeight
            x: (parent.width - width) / 2
            y: Math.max(0, (parent.height - height) / 2)
            radius: 28
            color: Theme.zen.surface

            Column {
                id: column
                width: parent.width

                Item {
                    id: headerPlace
                    width: parent.width
                    height: root.header ? root.header.implicitHeight : 0

                    ZenText {
                        id: titleText
                        objectName: "dialogTitle"
                        visible: root.header === titleText
                        width: parent.width
                        text: root.title
                        role: ZenText.MediumTitle
                        wrapMode: Text.Wrap
                        leftPadding: Theme.zen.spacingLg
                        rightPadding: Theme.zen.spacingLg
                        topPadding: Theme.zen.spacingLg
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }

                FocusScope {
                    focus: true
                    x: Theme.zen.spacingLg
                    width: parent.width - 2 * Theme.zen.spacingLg
                    implicitHeight: body.implicitHeight + Theme.zen.spacingSm + Theme.zen.spacingLg
                    height: implicitHeight

                    Item {
                        id: body
                        y: Theme.zen.spacingSm
                        width: parent.width
                        implicitHeight: childrenRect.height
                        height: implicitHeight
                    }
                }

                Item {
                    id: footerPlace
                    width: parent.width
                    height: root.footer ? root.footer.implicitHeight : 0

                    Item {
                        id: buttons
                        visible: root.footer === buttons
                        width: parent.width
                        implicitHeight: row.implicitHeight + Theme.zen.spacingMd

                        Row {
                            id: row
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.zen.spacingMd
                            spacing: Theme.zen.spacingXs

                            ZenButton {
                                objectName: "cancelButton"
                                text: root.cancelText
                                textColor: Theme.zen.textSecondary
                                Accessible.name: text
                                onActivated: root.reject()
                            }
                            ZenButton {
                                objectName: "confirmButton"
                                text: root.confirmText
                                textColor: root.confirmColor
                                Accessible.name: text
                                onActivated: root.accept()
                            }
                        }
                    }
                }
            }
        }
    }
}
