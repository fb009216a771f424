import QtQuick
import Vestrana

// The round stop button of a running session, in every step of it (the
// closing thanksgiving formula too). It only reports presses; the host sends
// the command. After the end, "Înapoi" carries the stop.
ZenPressable {
    id: root

    property real size: 56

    readonly property var _commands: PlaybackStateHolder.commands
    readonly property bool _shown: _commands.stop && (_commands.pause || _commands.resume)

    visible: _shown
    implicitWidth: _shown ? size : 0
    implicitHeight: _shown ? size : 0
    Behavior on implicitWidth { NumberAnimation { duration: 100; easing.type: Easing.Linear } }
    Behavior on implicitHeight { NumberAnimation { duration: 100; easing.type: Easing.Linear } }

    pressedScale: 0.95
    radius: width / 2

    text: "Oprește"

    readonly property color _lineColor: down ? Theme.zen.textPrimary : Theme.zen.textSecondary

    Rectangle {
        objectName: "circle"
        anchors.fill: parent
        radius: width / 2
        // Fade the alpha only, so the fill never passes through grey.
        color: Qt.rgba(Theme.zen.textSecondary.r, Theme.zen.textSecondary.g, Theme.zen.textSecondary.b,
                       root.down ? 0.1 : 0)
        border.width: 2
        border.color: root._lineColor
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
        Behavior on border.color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
    }

    Rectangle {
        objectName: "stopIcon"
        anchors.centerIn: parent
        width: Math.round(root.size * 0.3)
        height: width
        radius: width * 0.15
        color: root._lineColor
    }
}
