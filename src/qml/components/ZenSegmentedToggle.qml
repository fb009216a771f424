import QtQuick
import Vestrana

// Two segments, "Bărbat" and "Femeie", in a pill. A tap, a key or assistive
// technology chooses the segment named (chosen); the one already chosen stays.
// To assistive technology the segments are two radio buttons; the arrow keys
// move the choice between them.
Rectangle {
    id: root

    property bool isMale: true
    signal chosen(bool male)

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 44
    radius: height / 2
    color: Theme.zen.surfaceVariant
    Accessible.ignored: true

    Row {
        id: row
        anchors.centerIn: parent

        Repeater {
            model: [true, false]

            delegate: ZenOption {
                id: segment
                required property bool modelData
                readonly property bool isSelected: modelData === root.isMale

                objectName: modelData ? "maleSegment" : "femaleSegment"
                width: Math.max(label.implicitWidth + 2 * Theme.zen.spacingMd, 88)
                height: root.height
                verticalInset: 4
                radius: (height - 2 * verticalInset) / 2
                arrowScope: root
                selectOnArrow: true
                focusPolicy: isSelected || activeFocus ? Qt.TabFocus : Qt.NoFocus
                text: modelData ? "Bărbat" : "Femeie"
                onTap: root.chosen(modelData)
                selected: isSelected

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: segment.verticalInset
                    anchors.bottomMargin: segment.verticalInset
                    radius: parent.radius
                    color: segment.isSelected ? Theme.zen.accent
                                              : Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0)
                    Behavior on color { ColorAnimation { duration: 150 } }
                }

                ZenText {
                    id: label
                    anchors.centerIn: parent
                    text: segment.text
                    font.weight: Font.Medium
                    color: segment.isSelected ? Theme.zen.onAccent : Theme.zen.textSecondary
                    Accessible.ignored: true
                }
            }
        }
    }
}
