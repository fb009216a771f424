import QtQuick
import Vestrana

// The end of a session: a check mark that grows in, what was done, and the
// way back to the set-up ("Înapoi" stops the player, which returns it to idle).
Item {
    id: root

    // Qt 6.4 has no query for the desktop's reduce-motion setting; when one is
    // wired in, the check mark appears at full size at once.
    property bool reduceMotion: false

    readonly property var _state: PlaybackStateHolder.state
    readonly property bool _shown: PlaybackStateHolder.hasState && _state.phase === PlaybackPhase.Complete
    readonly property int _count: _state.totalCycles
    readonly property string _durationText: DurationText.length(_state.totalDurationUs)
    readonly property string summaryText: Counts.repetitions(_count) + " × " + _durationText

    // The entry animation's progress, 0 to 1 with an ease-out curve.
    property real _entry: 0
    property bool _animationStarted: false

    visible: _shown
    implicitWidth: _shown ? column.implicitWidth : 0
    implicitHeight: _shown ? column.implicitHeight : 0

    Accessible.role: Accessible.Grouping
    Accessible.name: "Sesiune completă. " + Counts.repetitions(_count) + " de "
                     + _durationText + (_count === 1 ? " finalizată." : " finalizate.")

    NumberAnimation {
        id: entryAnimation
        target: root
        property: "_entry"
        from: 0
        to: 1
        duration: root.reduceMotion ? 0 : 400
        easing.type: Easing.OutCubic
    }

    Component.onCompleted: {
        if (_animationStarted)
            return
        _animationStarted = true
        entryAnimation.start()
    }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: Theme.zen.spacingMd

        Rectangle {
            objectName: "checkCircle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: width / 2
            color: Theme.zen.accent
            scale: root._entry
            opacity: root._entry
            Accessible.ignored: true

            Canvas {
                objectName: "checkIcon"
                anchors.centerIn: parent
                width: parent.width * 0.5
                height: width
                readonly property color stroke: Theme.zen.onAccent
                onStrokeChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = stroke
                    ctx.lineWidth = width * 0.12
                    ctx.lineCap = "round"
                    ctx.lineJoin = "round"
                    ctx.beginPath()
                    ctx.moveTo(width * 0.14, height * 0.52)
                    ctx.lineTo(width * 0.4, height * 0.76)
                    ctx.lineTo(width * 0.86, height * 0.26)
                    ctx.stroke()
                }
            }
        }

        Item {
            width: 1
            height: Theme.zen.spacingSm
        }

        ZenText {
            objectName: "completeHeading"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Sesiune completă"
            role: ZenText.MediumTitle
            size: 24
            font.weight: Font.Bold
            color: Theme.zen.textPrimary
        }

        ZenText {
            objectName: "completeSummary"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.summaryText
            color: Theme.zen.textSecondary
        }

        Item {
            width: 1
            height: Theme.zen.spacingMd
        }

        ZenButton {
            id: backButton
            objectName: "backButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Înapoi"
            highlighted: true
            implicitWidth: 160
            Accessible.name: text
            onActivated: PlaybackControls.stop()
        }
    }

    function focusBackButton() {
        backButton.forceActiveFocus()
    }
}
