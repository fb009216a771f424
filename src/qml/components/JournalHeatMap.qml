import QtQuick
import Vestrana

// Twelve weeks of practice, a column per week and Monday on top, each day
// shaded by its minutes. Every day up to today is readable on its own. A day
// without practice is an outline, a practised one a fill that stands out
// from the page whatever its shade.
Item {
    id: root

    // From Journal.heatMap: {date, label, minutes, level, future, today}.
    property var days: []

    readonly property real gap: 3
    readonly property real cell: Math.max(6, Math.min(18, (width - dayNames.width - Theme.zen.spacingSm
                                                          - 11 * gap) / 12))

    implicitWidth: 320
    implicitHeight: grid.implicitHeight

    function shade(level) {
        return level <= 0 ? "transparent" : Theme.zen.heatMap[Math.min(level, 4) - 1]
    }

    // One row per weekday, Monday on top, beside the grid's rows: a letter on
    // every other row, and every row named for a screen reader.
    Column {
        id: dayNames
        spacing: root.gap
        Repeater {
            model: [["L", "Luni"], ["", "Marți"], ["M", "Miercuri"], ["", "Joi"], ["V", "Vineri"],
                    ["", "Sâmbătă"], ["D", "Duminică"]]
            ZenText {
                required property var modelData
                objectName: "heatMapWeekday"
                // Never empty, so that the column keeps the rows without a letter.
                width: Math.max(1, implicitWidth)
                height: root.cell
                verticalAlignment: Text.AlignVCenter
                text: modelData[0]
                role: ZenText.SmallBody
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData[1]
            }
        }
    }

    Grid {
        id: grid
        objectName: "heatMapGrid"
        anchors.left: dayNames.right
        anchors.leftMargin: Theme.zen.spacingSm
        rows: 7
        flow: Grid.TopToBottom
        spacing: root.gap

        Repeater {
            model: root.days
            delegate: Rectangle {
                required property var modelData
                objectName: "heatMapDay"
                width: root.cell
                height: root.cell
                radius: Math.min(4, root.cell / 4)
                color: modelData.future ? "transparent" : root.shade(modelData.level)
                border.width: modelData.today ? 2 : !modelData.future && modelData.level <= 0 ? 1 : 0
                border.color: modelData.today ? Theme.zen.textPrimary : Theme.zen.outline
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label
                Accessible.ignored: modelData.future
            }
        }
    }
}
