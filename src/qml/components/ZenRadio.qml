import QtQuick
import Vestrana

// The radio mark of an option row. The row carries the tap and the label.
Item {
    id: root

    property bool selected
    property color activeColor: Theme.zen.accent
    // An outline that must stand out from the surface (3:1), so not the divider colour.
    property color inactiveColor: Theme.zen.textSecondary

    implicitWidth: 22
    implicitHeight: 22
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.selected ? root.activeColor : root.inactiveColor
    }

    Rectangle {
        objectName: "radioDot"
        anchors.centerIn: parent
        width: parent.width / 2
        height: width
        radius: width / 2
        color: root.activeColor
        visible: root.selected
    }
}
