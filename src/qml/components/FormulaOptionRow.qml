import QtQuick
import Vestrana

// One selectable option: a radio mark, a title and, when given, a subtitle under it.
ZenOption {
    id: root

    property string title
    property string subtitle

    implicitHeight: subtitle !== "" ? Math.max(64, texts.implicitHeight + 2 * Theme.zen.spacingMd)
                                    : Math.max(48, texts.implicitHeight + 2 * Theme.zen.spacingSm)
    radius: 12
    ripple: true

    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title

    ZenRadio {
        id: radio
        anchors.left: parent.left
        anchors.leftMargin: Theme.zen.spacingMd
        anchors.verticalCenter: parent.verticalCenter
        selected: root.selected
    }

    Column {
        id: texts
        anchors.left: radio.right
        anchors.leftMargin: Theme.zen.spacingMd
        anchors.right: parent.right
        anchors.rightMargin: Theme.zen.spacingMd
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        ZenText {
            objectName: "optionTitle"
            width: parent.width
            text: root.title
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        ZenText {
            objectName: "optionSubtitle"
            visible: text !== ""
            width: parent.width
            text: root.subtitle
            role: ZenText.SmallBody
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
