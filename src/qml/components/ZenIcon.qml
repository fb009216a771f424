import QtQuick
import Vestrana

// A small line icon drawn in one colour: "plus", "more", "edit", "delete",
// "close", "mic", "micOff", "pause", "stop", "info", "journal", "export", "volume", "bell".
Canvas {
    id: root

    property string name
    property color color: Theme.zen.textPrimary

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const s = Math.min(width, height) / 24
        ctx.scale(s, s)
        ctx.strokeStyle = color
        ctx.fillStyle = color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        const line = (x1, y1, x2, y2) => { ctx.beginPath(); ctx.moveTo(x1, y1); ctx.lineTo(x2, y2); ctx.stroke() }
        const dot = (x, y, r) => { ctx.beginPath(); ctx.arc(x, y, r, 0, 2 * Math.PI); ctx.fill() }
        const mic = () => {
            ctx.beginPath()
            ctx.roundedRect(9, 3, 6, 11, 3, 3)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12, 11, 6, 0, Math.PI)
            ctx.stroke()
            line(12, 17, 12, 21)
        }
        switch (name) {
        case "journal":
            ctx.beginPath()
            ctx.roundedRect(4, 5, 16, 15, 2, 2)
            ctx.stroke()
            line(4, 10, 20, 10)
            line(8, 3, 8, 7)
            line(16, 3, 16, 7)
            dot(9, 14.5, 1.3)
            dot(15, 14.5, 1.3)
            break
        case "export":
            line(12, 4, 12, 15)
            line(7, 9, 12, 4)
            line(12, 4, 17, 9)
            line(5, 15, 5, 20)
            line(5, 20, 19, 20)
            line(19, 20, 19, 15)
            break
        case "plus":
            line(12, 5, 12, 19)
            line(5, 12, 19, 12)
            break
        case "more":
            dot(12, 5, 2)
            dot(12, 12, 2)
            dot(12, 19, 2)
            break
        case "edit":
            line(4, 20, 5, 15)
            line(5, 15, 16, 4)
            line(16, 4, 20, 8)
            line(20, 8, 9, 19)
            line(9, 19, 4, 20)
            break
        case "delete":
            line(4, 6, 20, 6)
            line(9, 6, 10, 3)
            line(10, 3, 14, 3)
            line(14, 3, 15, 6)
            ctx.beginPath()
            ctx.moveTo(6, 6)
            ctx.lineTo(7, 21)
            ctx.lineTo(17, 21)
            ctx.lineTo(18, 6)
            ctx.stroke()
            break
        case "close":
            line(6, 6, 18, 18)
            line(18, 6, 6, 18)
            break
        case "mic":
            mic()
            break
        case "micOff":
            mic()
            line(3, 3, 21, 21)
            break
        case "pause":
            ctx.fillRect(6, 5, 4, 14)
            ctx.fillRect(14, 5, 4, 14)
            break
        case "stop":
            ctx.fillRect(6, 6, 12, 12)
            break
        case "info":
            ctx.beginPath()
            ctx.arc(12, 12, 9, 0, 2 * Math.PI)
            ctx.stroke()
            dot(12, 8, 1.3)
            line(12, 11.5, 12, 17)
            break
        case "bell":
            ctx.beginPath()
            ctx.moveTo(5, 17)
            ctx.lineTo(19, 17)
            ctx.lineTo(17.5, 15)
            ctx.lineTo(17.5, 10)
            ctx.arc(12, 10, 5.5, 0, Math.PI, true)
            ctx.lineTo(6.5, 15)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12, 19, 2, 0, Math.PI)
            ctx.stroke()
            line(12, 3, 12, 4.5)
            break
        case "volume":
            ctx.beginPath()
            ctx.moveTo(3, 9)
            ctx.lineTo(7, 9)
            ctx.lineTo(12, 4)
            ctx.lineTo(12, 20)
            ctx.lineTo(7, 15)
            ctx.lineTo(3, 15)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(13, 12, 4, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(13, 12, 8, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
            break
        }
    }
}
