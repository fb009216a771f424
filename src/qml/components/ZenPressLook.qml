import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Vestrana

// The press look of a control of the family, beneath its content: the accent
// tint and the touch ripple, inside the drawn pill (verticalInset).
Item {
    id: look

    required property Item control

    anchors.fill: parent
    anchors.topMargin: control.verticalInset
    anchors.bottomMargin: control.verticalInset

    Rectangle {
        objectName: "pressTint"
        anchors.fill: parent
        radius: look.control.radius
        visible: look.control.tintWhenPressed
        // Fade the alpha only, so the tint never passes through grey.
        color: Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, look.control.down ? 0.1 : 0)
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
    }

    Ripple {
        anchors.fill: parent
        visible: look.control.ripple
        clip: visible
        clipRadius: look.control.radius
        pressed: look.control.pressed
        anchor: look.control
        active: look.control.down
        color: look.control.Material.rippleColor
    }
}
