import QtQuick

// The dimming behind a modal sheet or dialog: dark in both themes, since a
// light scrim over a dark page reads as fog.
Rectangle {
    color: Qt.rgba(0, 0, 0, 0.5)
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
