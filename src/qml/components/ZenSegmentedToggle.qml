import QtQuick
import Vestrana

// Two segments, "Bărbat" and "Femeie", in a pill. It reports which segment
// was tapped; it is not an accessible node of its own (its host is).
Rectangle {
    id: root

    property bool isMale: true
    signal changed(bool male)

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

            delegate: Rectangle {
                id: segment
                required property bool modelData
                readonly property bool isSelected: modelData === root.isMale

                objectName: modelData ? "maleSegment" : "femaleSegment"
                width: Math.max(label.implicitWidth + 2 * Theme.zen.spacingMd, 88)
                height: root.height - 8
                radius: height / 2
                color: isSelected ? Theme.zen.accent
                                  : Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0)
                Behavior on color { ColorAnimation { duration: 150 } }
                Accessible.ignored: true

                ZenText {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData ? "Bărbat" : "Femeie"
                    font.weight: Font.Medium
                    color: segment.isSelected ? Theme.zen.onAccent : Theme.zen.textSecondary
                    Accessible.ignored: true
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.changed(segment.modelData)
                }
            }
        }
    }
}
