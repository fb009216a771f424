import QtQuick
import Vestrana

// The configured cycle duration, large; a tap asks the host to change it.
ZenPressable {
    id: root

    readonly property string durationLabel:
        FormulaCatalogue.presetLabel(SessionConfigNotifier.state.cycleDurationUs)

    implicitWidth: Math.max(durationText.implicitWidth, hint.implicitWidth) + 2 * Theme.zen.spacingLg
    implicitHeight: column.implicitHeight + 2 * Theme.zen.spacingSm
    pressedScale: 0.95
    tintWhenPressed: true
    radius: 20

    Accessible.name: "Durata curentă: " + durationLabel + ". Apasă pentru a schimba."

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 0

        ZenText {
            id: durationText
            objectName: "durationText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.durationLabel
            size: 56
            font.weight: Font.Light
            color: Theme.zen.accent
            Accessible.ignored: true
        }
        ZenText {
            id: hint
            anchors.horizontalCenter: parent.horizontalCenter
            text: "APASĂ PENTRU A SCHIMBA"
            role: ZenText.SmallBody
            size: 12
            font.letterSpacing: 1.5
            Accessible.ignored: true
        }
    }
}
