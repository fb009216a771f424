import QtQuick
import Vestrana

// Opens the practice journal: an icon and its label in a quiet pill.
ZenPressable {
    id: root

    implicitWidth: content.implicitWidth + 2 * Theme.zen.spacingMd
    implicitHeight: 44
    radius: height / 2
    ripple: true
    text: "Jurnal"

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: root.activeFocus ? 2 : 1
        border.color: root.activeFocus ? Theme.zen.accent : Theme.zen.border
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.zen.spacingSm

        ZenIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "journal"
            color: Theme.zen.accent
        }

        ZenText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: Theme.zen.textSecondary
            Accessible.ignored: true
        }
    }
}
