import QtQuick
import Vestrana

// The repetition presets in a four-column grid, then a way to any other count.
Column {
    id: root

    property int currentValue: 1
    signal selected(int value)
    signal customTap()

    readonly property var _presets: FormulaCatalogue.repetitionPresets
    readonly property bool _isPreset: _presets.indexOf(currentValue) >= 0

    spacing: Theme.zen.spacingMd

    Grid {
        id: grid
        readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

        width: parent.width
        columns: 4
        columnSpacing: Theme.zen.spacingSm
        rowSpacing: Theme.zen.spacingSm

        Repeater {
            model: root._presets

            delegate: ZenOption {
                id: cell
                required property int modelData
                readonly property bool isSelected: modelData === root.currentValue

                objectName: "repetitionCell"
                width: grid.cellWidth
                height: width / 1.3
                radius: 14
                text: String(modelData)
                onTap: root.selected(modelData)

                // One Tab stop for the counts: the selected one; arrows move among them.
                arrowScope: root
                focusPolicy: isSelected || activeFocus ? Qt.TabFocus : Qt.NoFocus
                selected: isSelected

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: cell.isSelected ? Theme.zen.accent : Theme.zen.surfaceVariant
                    Behavior on color { ColorAnimation { duration: 120 } }
                }

                ZenText {
                    anchors.centerIn: parent
                    text: cell.text
                    role: ZenText.MediumTitle
                    color: cell.isSelected ? Theme.zen.onAccent : Theme.zen.textPrimary
                    Accessible.ignored: true
                }
            }
        }
    }

    ZenOption {
        id: custom
        objectName: "customRepetitions"
        width: parent.width
        height: 48
        radius: 14
        onTap: root.customTap()

        // The last option of the group; it opens the wheel. The look stays the
        // same for a custom count: the checked state and the count tell it.
        arrowScope: root
        focusPolicy: !root._isPreset || activeFocus ? Qt.TabFocus : Qt.NoFocus

        Accessible.name: root._isPreset ? "Altă valoare..." : "Altă valoare...: " + root.currentValue
        selected: !root._isPreset

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.zen.textSecondary.r, Theme.zen.textSecondary.g,
                                  Theme.zen.textSecondary.b, 0.3)
        }

        ZenText {
            anchors.centerIn: parent
            text: "Altă valoare..."
            color: Theme.zen.textSecondary
            Accessible.ignored: true
        }
    }
}
