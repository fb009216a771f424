import QtQuick
import Vestrana

// The switch drawn in a toggle row. It only shows the value: the row
// around it takes the taps.
Item {
    id: root

    property bool checked

    implicitWidth: 52
    implicitHeight: 32
    Accessible.ignored: true

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.zen.accent : Theme.zen.surfaceVariant
        border.width: root.checked ? 0 : 2
        border.color: Theme.zen.textSecondary
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    Rectangle {
        property real diameter: root.checked ? 24 : 16
        width: diameter
        height: diameter
        radius: diameter / 2
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? root.width - width - 4 : (root.height - height) / 2
        color: root.checked ? Theme.zen.onAccent : Theme.zen.textSecondary
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Behavior on diameter { NumberAnimation { duration: 120 } }
    }
}
