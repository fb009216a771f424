import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vestrana

// The "Sunet" sheet: how loud the voice, the music and the gong play, and the
// overall volume the desktop's media controls also show. Each slider is in
// percent, moves by 5 with the arrow keys, and applies at once, also during
// a session.
ZenBottomSheet {
    id: root

    title: "Sunet"

    readonly property var _mix: SoundMixNotifier.state

    component LevelSlider: Column {
        id: row
        property string label
        property int percent
        signal adjusted(int percent)

        width: parent ? parent.width : 0
        leftPadding: Theme.zen.spacingLg
        rightPadding: Theme.zen.spacingLg
        spacing: 0

        Item {
            width: row.width - row.leftPadding - row.rightPadding
            implicitHeight: labelText.implicitHeight
            ZenText {
                id: labelText
                anchors.left: parent.left
                text: row.label
                Accessible.ignored: true
            }
            ZenText {
                anchors.right: parent.right
                text: row.percent + "%"
                color: Theme.zen.textSecondary
                Accessible.ignored: true
            }
        }
        Slider {
            id: slider
            objectName: row.objectName + "Slider"
            width: row.width - row.leftPadding - row.rightPadding
            from: 0
            to: 100
            stepSize: 5
            snapMode: Slider.NoSnap
            value: row.percent
            focusPolicy: Qt.StrongFocus
            Material.accent: Theme.zen.accent
            Accessible.name: row.label
            Accessible.description: row.percent + "%"
            // Qt's accessibility bridge reads the range under these names, not from/to.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            // Dragging, the arrow keys and assistive technology all move the value.
            onValueChanged: if (Math.round(value) !== row.percent) row.adjusted(Math.round(value))
        }
    }

    Column {
        width: parent.width
        spacing: Theme.zen.spacingSm

        LevelSlider {
            objectName: "overall"
            label: "Volum general"
            percent: root._mix.overall
            onAdjusted: (p) => SoundMixNotifier.setOverall(p)
        }
        LevelSlider {
            objectName: "voice"
            label: "Voce"
            percent: root._mix.voice
            onAdjusted: (p) => SoundMixNotifier.setVoice(p)
        }
        LevelSlider {
            objectName: "music"
            label: "Muzică"
            percent: root._mix.music
            onAdjusted: (p) => SoundMixNotifier.setMusic(p)
        }
        LevelSlider {
            objectName: "gong"
            label: "Gong"
            percent: root._mix.gong
            onAdjusted: (p) => SoundMixNotifier.setGong(p)
        }
    }
}
