import QtQuick
import Vestrana

// The running cycle over the number of cycles, large; there only while a
// session plays.
Item {
    id: root

    readonly property var _state: PlaybackStateHolder.state
    readonly property bool _shown: PlaybackStateHolder.hasState && _state.phase !== PlaybackPhase.Idle
                                   && _state.phase !== PlaybackPhase.Complete

    visible: _shown
    implicitWidth: _shown ? column.implicitWidth : 0
    implicitHeight: _shown ? column.implicitHeight : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: "Repetarea curentă " + _state.currentCycle + " din " + _state.totalCycles

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0

        ZenText {
            objectName: "cycleText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root._state.currentCycle + " / " + root._state.totalCycles
            size: 56
            font.weight: Font.Light
            color: Theme.zen.accent
        }

        ZenText {
            objectName: "cycleCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "REPETAREA CURENTĂ"
            role: ZenText.SmallBody
            size: 12
            font.letterSpacing: 1.5
        }
    }
}
