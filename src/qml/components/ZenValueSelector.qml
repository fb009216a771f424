import QtQuick
import Vestrana

// A tile with a big value over a caption; reports taps to its host.
ZenPressable {
    id: root

    property string value
    property string label
    property color valueColor: Theme.zen.accent

    implicitWidth: 150
    implicitHeight: 84
    pressedScale: 0.95
    tintWhenPressed: true

    Accessible.name: label + ": " + value + ". Apasă pentru a schimba."

    ZenText {
        id: valueText
        objectName: "valueText"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: caption.top }
        anchors.leftMargin: Theme.zen.spacingSm
        anchors.rightMargin: Theme.zen.spacingSm
        text: root.value
        // Short values such as "7×" or "+" read best large; names need room.
        size: root.value.length < 6 ? 36 : 24
        font.weight: Font.Light
        color: root.valueColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // Shrink to fit, never grow.
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
        Accessible.ignored: true
    }

    ZenText {
        id: caption
        objectName: "captionText"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.leftMargin: Theme.zen.spacingXs
        anchors.rightMargin: Theme.zen.spacingXs
        anchors.bottomMargin: Theme.zen.spacingXs
        text: root.label
        role: ZenText.SmallBody
        size: 12
        font.letterSpacing: 1.5
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        Accessible.ignored: true
    }
}
