import QtQuick
import Vestrana

// How far the current music or gong step has come: a bar and elapsed / total
// time. Both move with the clock's whole seconds, together: the scene
// changes (and a frame is drawn) at most once a second, whatever the cadence
// of the published positions.
ProgressIndicator {
    id: root

    readonly property var _state: PlaybackStateHolder.state
    readonly property int _phase: _state.phase
    readonly property bool _shown: PlaybackStateHolder.hasState && _phase !== PlaybackPhase.Idle
                                   && _phase !== PlaybackPhase.Complete && _phase !== PlaybackPhase.Formula

    // Whole milliseconds, truncated, as the bar measures them.
    readonly property real _totalMs: Math.floor(_state.totalDurationUs / 1000)
    readonly property real _positionMs: Math.floor(_state.positionUs / 1000)
    readonly property real _elapsedMs: Math.floor(_state.positionUs / 1000000) * 1000
    readonly property real fraction: _totalMs > 0 ? Math.min(1, Math.max(0, _elapsedMs / _totalMs)) : 0
    readonly property string elapsedText: DurationText.clock(_state.positionUs)
    readonly property string totalText: DurationText.clock(_state.totalDurationUs)

    visible: _shown
    implicitWidth: _shown ? column.implicitWidth : 0
    implicitHeight: _shown ? column.implicitHeight : 0

    // Seconds elapsed of the step, read by screen readers with the name.
    maximumValue: _totalMs / 1000
    value: Math.min(maximumValue, _positionMs / 1000)

    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Timp scurs: " + elapsedText + ". Timp total: " + totalText + "."

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.zen.spacingSm

        Rectangle {
            objectName: "track"
            width: 200
            height: 4
            radius: height / 2
            color: Qt.rgba(Theme.zen.textSecondary.r, Theme.zen.textSecondary.g, Theme.zen.textSecondary.b, 0.2)

            Rectangle {
                objectName: "fill"
                // Whole device pixels of whole seconds: a publication within the
                // same second leaves the scene unchanged, so no frame is drawn for it.
                width: Math.round(parent.width * root.fraction * Screen.devicePixelRatio) / Screen.devicePixelRatio
                height: parent.height
                radius: parent.radius
                color: Theme.zen.accent
                // A sliver narrower than its own rounding would draw as a dot.
                visible: width >= height
            }
        }

        ZenText {
            objectName: "timeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.elapsedText + " / " + root.totalText
            role: ZenText.SmallBody
            // DejaVu Sans draws every digit at one width, so the text never jitters as it counts.
            Accessible.ignored: true
        }
    }
}
