import QtQuick
import Vestrana

// The round start / pause / resume button. It follows the player's published
// state and only reports presses; the host decides which command to send.
ZenPressable {
    id: root

    property real size: 100

    readonly property bool _hasState: PlaybackStateHolder.hasState
    // Read through an untyped property: Qt 6.4's compiled bindings fail with
    // a TypeError when they read the phase enum of the state directly.
    readonly property var _state: PlaybackStateHolder.state
    readonly property bool _playing: _hasState && _state.isPlaying
    readonly property bool _fresh: !_hasState || _state.phase === PlaybackPhase.Idle
    readonly property var _commands: PlaybackStateHolder.commands
    // After the end the completion view's "Înapoi" leads to the set-up's own play.
    readonly property bool _offered: (_commands.play && _fresh) || _commands.pause || _commands.resume

    // Only where there is something to start, pause or resume (not after the end).
    visible: _offered
    implicitWidth: _offered ? size : 0
    implicitHeight: _offered ? size : 0
    Behavior on implicitWidth { NumberAnimation { duration: 100; easing.type: Easing.Linear } }
    Behavior on implicitHeight { NumberAnimation { duration: 100; easing.type: Easing.Linear } }

    pressedScale: 0.95
    radius: width / 2

    text: _playing ? "Pauză" : (_fresh ? "Pornește binecuvântarea" : "Continuă")

    readonly property color _iconColor: _playing ? Theme.zen.onAccent : Theme.zen.textPrimary

    Rectangle {
        id: circle
        objectName: "circle"
        anchors.fill: parent
        radius: width / 2
        color: root._playing ? Theme.zen.accent
                             : Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0)
        border.width: 2
        border.color: root._playing ? Theme.zen.accent : Theme.zen.textPrimary
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
        Behavior on border.color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
    }

    Canvas {
        id: playIcon
        objectName: "playIcon"
        readonly property real side: root.size * 0.34
        readonly property color fill: root._iconColor
        visible: !root._playing
        width: side
        height: side
        // A triangle's visual centre sits a third of the way from its flat side: nudge it right.
        x: (root.width - side) / 2 + side * 0.08
        y: (root.height - side) / 2
        onFillChanged: requestPaint()
        onSideChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = fill
            ctx.strokeStyle = fill
            ctx.lineJoin = "round"
            ctx.lineWidth = side * 0.08
            const inset = ctx.lineWidth / 2
            ctx.beginPath()
            ctx.moveTo(side * 0.12 + inset, inset)
            ctx.lineTo(side - inset, side / 2)
            ctx.lineTo(side * 0.12 + inset, side - inset)
            ctx.closePath()
            ctx.fill()
            ctx.stroke()
        }
    }

    Row {
        objectName: "pauseIcon"
        anchors.centerIn: parent
        visible: root._playing
        spacing: root.width * 0.09
        Repeater {
            model: 2
            Rectangle {
                width: root.width * 0.08
                height: root.width * 0.3
                radius: width / 3
                color: root._iconColor
            }
        }
    }
}
