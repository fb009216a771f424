import QtQuick
import Vestrana

// The keyboard focus mark of a control of the family, drawn inside its bounds
// so a clipping parent never cuts it.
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
}
