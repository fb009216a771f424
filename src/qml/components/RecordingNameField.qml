import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vestrana

// One line for a recording's name, at most 50 characters, with the count
// shown under it. submitted() is Enter or the keyboard's done key.
Column {
    id: root

    property alias text: field.text
    readonly property int maximumLength: 50

    signal submitted()

    function takeFocus() {
        field.forceActiveFocus()
    }

    spacing: 2

    TextField {
        id: field
        objectName: "nameField"
        width: parent.width
        height: Math.max(44, implicitHeight)
        placeholderText: "Numele înregistrării"
        maximumLength: root.maximumLength
        selectByMouse: true
        // A name, not prose: the on-screen keyboard types it letter by letter.
        inputMethodHints: Qt.ImhNoPredictiveText
        Material.accent: Theme.zen.accent
        color: Theme.zen.textPrimary
        Accessible.name: placeholderText
        onAccepted: root.submitted()
    }

    ZenText {
        objectName: "nameCounter"
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: field.length + "/" + root.maximumLength
        role: ZenText.SmallBody
        size: 12
        Accessible.ignored: true
    }
}
