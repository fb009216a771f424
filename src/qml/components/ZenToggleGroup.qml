import QtQuick
import Vestrana

// A rounded panel of labelled switches, one row per ZenToggleItem.
Rectangle {
    id: root

    property list<ZenToggleItem> items

    implicitWidth: 320
    implicitHeight: rows.implicitHeight
    radius: 16
    color: Theme.zen.surface

    Column {
        id: rows
        width: parent.width

        Repeater {
            model: root.items

            delegate: Column {
                id: entry
                required property int index
                required property var modelData

                width: rows.width

                Rectangle {
                    objectName: "toggleDivider"
                    visible: entry.index > 0
                    x: Theme.zen.spacingMd
                    width: parent.width - 2 * Theme.zen.spacingMd
                    height: 1
                    color: Theme.zen.background
                }

                ZenCheck {
                    id: row
                    objectName: "toggleRow"

                    function flip() { entry.modelData.changed(!entry.modelData.value) }

                    width: parent.width
                    implicitHeight: Math.max(56, label.implicitHeight + 2 * Theme.zen.spacingSm)
                    ripple: true
                    text: entry.modelData.label
                    onTap: flip()

                    // A check box: the state travels as the checked state, not in the name.
                    on: entry.modelData.value

                    ZenText {
                        id: label
                        anchors.left: parent.left
                        anchors.right: toggle.left
                        anchors.leftMargin: Theme.zen.spacingMd
                        anchors.rightMargin: Theme.zen.spacingSm
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.text
                        color: Theme.zen.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }

                    ZenSwitch {
                        id: toggle
                        objectName: "toggleSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.zen.spacingMd
                        anchors.verticalCenter: parent.verticalCenter
                        checked: entry.modelData.value
                    }
                }
            }
        }
    }
}
