import QtQuick
import QtQuick.Controls
import Vestrana

// A dialog button, filled in accent when highlighted, otherwise plain text.
// Enter works as well as Space, it shows a focus mark, and assistive
// technology can press it.
Button {
    id: root

    signal activated()

    property color textColor: highlighted ? Theme.zen.onAccent : Theme.zen.accent

    implicitHeight: 48
    focusPolicy: Qt.StrongFocus
    onClicked: activated()
    // Its own activation keys come before any window-wide shortcut.
    Keys.onShortcutOverride: (event) => {
        event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    }
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Accessible.onPressAction: if (ZenModal.reaches(root)) activated()

    contentItem: ZenText {
        text: root.text
        size: 15
        font.weight: Font.Medium
        color: root.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 40
        radius: height / 2
        readonly property color base: root.highlighted ? Theme.zen.accent : Theme.zen.textSecondary
        color: root.highlighted ? Qt.darker(base, root.down ? 1.15 : 1.0)
                                : Qt.rgba(base.r, base.g, base.b, root.down ? 0.12 : 0)
        border.width: root.visualFocus ? 2 : 0
        border.color: root.highlighted ? Theme.zen.textPrimary : Theme.zen.accent
    }
}
