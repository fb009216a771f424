import QtQuick
import Vestrana

// The cycle-duration presets as chips in centred rows that wrap.
Item {
    id: root

    // Microseconds, as the configuration holds it.
    property real selectedDurationUs
    signal selected(real durationUs)

    readonly property real _gap: Theme.zen.spacingSm
    readonly property bool _anySelected:
        FormulaCatalogue.durationPresets.some((p) => p.durationUs === selectedDurationUs)

    implicitWidth: 320
    implicitHeight: 0
    onWidthChanged: Qt.callLater(relayout)

    // Rows are filled left to right and each row is centred on its own.
    function relayout() {
        const rows = [[]]
        let rowWidth = 0
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i)
            if (!chip)
                return
            const needed = rowWidth === 0 ? chip.width : rowWidth + _gap + chip.width
            if (needed > width && rowWidth > 0) {
                rows.push([chip])
                rowWidth = chip.width
            } else {
                rows[rows.length - 1].push(chip)
                rowWidth = needed
            }
        }
        let y = 0
        for (const row of rows) {
            const total = row.reduce((sum, c) => sum + c.width, 0) + _gap * (row.length - 1)
            let x = Math.max(0, (width - total) / 2)
            for (const chip of row) {
                chip.x = x
                chip.y = y
                x += chip.width + _gap
            }
            y += row.length ? row[0].height + _gap : 0
        }
        implicitHeight = Math.max(0, y - _gap)
    }

    Repeater {
        id: chips
        model: FormulaCatalogue.durationPresets
        onItemAdded: Qt.callLater(root.relayout)

        delegate: ZenOption {
            id: chip
            required property var modelData
            required property int index
            readonly property bool isSelected: modelData.durationUs === root.selectedDurationUs

            objectName: "durationChip"
            // The visible chip is 40 high; the pressable area keeps the 48 px touch target.
            width: chipLabel.implicitWidth + 2 * Theme.zen.spacingMd
            height: 48
            radius: 20
            text: modelData.label
            onTap: root.selected(modelData.durationUs)
            onWidthChanged: Qt.callLater(root.relayout)

            // One Tab stop for the chips: the selected one (or the first); arrows move among them.
            arrowScope: root
            focusPolicy: isSelected || activeFocus || (!root._anySelected && index === 0) ? Qt.TabFocus : Qt.NoFocus
            selected: isSelected

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 40
                radius: 20
                color: chip.isSelected ? Theme.zen.accent : Theme.zen.surfaceVariant
                Behavior on color { ColorAnimation { duration: 120 } }
            }

            ZenText {
                id: chipLabel
                anchors.centerIn: parent
                text: chip.text
                color: chip.isSelected ? Theme.zen.onAccent : Theme.zen.textPrimary
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }
    }
}
