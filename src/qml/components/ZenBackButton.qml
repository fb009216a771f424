import QtQuick
import Vestrana

// The top bar's back arrow.
ZenPressable {
    id: root

    implicitWidth: 48
    implicitHeight: 48
    radius: 24
    ripple: true
    text: "Înapoi"

    Canvas {
        id: arrow
        readonly property color stroke: Theme.zen.textPrimary
        anchors.centerIn: parent
        width: 20
        height: 20
        onStrokeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = stroke
            ctx.lineWidth = 2
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(width - 2, height / 2)
            ctx.lineTo(2, height / 2)
            ctx.moveTo(height / 2, 3)
            ctx.lineTo(2, height / 2)
            ctx.lineTo(height / 2, height - 3)
            ctx.stroke()
        }
    }
}
