import QtQuick
import Vestrana

// The keyboard focus mark of a control of the family, drawn inside its bounds
// so a clipping parent never cuts it: an accent ring with a ring of the
// page's colour inside it, which shows on an accent fill (a selected option)
// as well as on a plain one.
Rectangle {
    required property Item control

    anchors.fill: parent
    anchors.topMargin: control.verticalInset
    anchors.bottomMargin: control.verticalInset
    radius: control.radius
    z: 100
    visible: control.activeFocus
    color: "transparent"
    border.width: 2
    border.color: Theme.zen.accent

    Rectangle {
        objectName: "focusMarkInner"
        anchors.fill: parent
        anchors.margins: parent.border.width
        radius: Math.max(0, parent.radius - parent.border.width)
        color: "transparent"
        border.width: 2
        border.color: Theme.zen.background
    }
}
