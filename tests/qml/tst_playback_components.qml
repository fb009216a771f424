import QtQuick
import QtTest
import Vestrana
import VestranaTest

TestCase {
    id: testCase
    name: "PlaybackComponents"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 340
    height: 400

    Component {
        id: components
        Column {
            property alias stop: stop
            property alias counter: counter
            property alias progress: progress
            ZenStopButton { id: stop }
            ZenCycleCounter { id: counter }
            ZenProgressDisplay { id: progress }
        }
    }

    Component {
        id: stopButton
        ZenStopButton {}
    }

    SignalSpy { id: pressedSpy; signalName: "tap" }

    function cleanup() {
        pressedSpy.clear()
    }

    function publish(phase, positionS, totalS, cycle, cycles, playing) {
        PlaybackDriver.publish(phase, Math.round(positionS * 1000000), Math.round(totalS * 1000000), cycle, cycles,
                               playing)
    }

    function shown(item) {
        return item.visible && item.implicitWidth > 0 && item.implicitHeight > 0
    }

    // Runs first: nothing has been published in this engine yet.
    function test_0_nothingWithoutState() {
        verify(!PlaybackStateHolder.hasState)
        const c = createTemporaryObject(components, testCase)
        verify(!shown(c.stop))
        verify(!shown(c.counter))
        verify(!shown(c.progress))
    }

    function test_visibilityPerPhase_data() {
        return [
            { tag: "idle", phase: PlaybackPhase.Idle, stop: false, counter: false, progress: false },
            { tag: "formula", phase: PlaybackPhase.Formula, stop: true, counter: true, progress: false },
            { tag: "music", phase: PlaybackPhase.Music, stop: true, counter: true, progress: true },
            { tag: "bell", phase: PlaybackPhase.Bell, stop: true, counter: true, progress: true },
            { tag: "thanksgiving", phase: PlaybackPhase.ThanksgivingFormula, stop: true, counter: true,
              progress: true },
            { tag: "complete", phase: PlaybackPhase.Complete, stop: false, counter: false, progress: false },
        ]
    }

    function test_visibilityPerPhase(data) {
        const c = createTemporaryObject(components, testCase, { "stop.size": 48 })
        for (const playing of [true, false]) {
            publish(data.phase, 0, 60, 1, 3, playing)
            // The button grows to its size: being drawn at all is what counts here.
            compare(c.stop.visible, data.stop, "stop button")
            compare(shown(c.counter), data.counter, "cycle counter")
            compare(shown(c.progress), data.progress, "progress display")
        }
        if (data.stop)
            tryCompare(c.stop, "width", 48)
    }

    function test_cycleCounter_data() {
        return [
            { tag: "first of one", cycle: 1, cycles: 1, text: "1 / 1" },
            { tag: "3 of 49", cycle: 3, cycles: 49, text: "3 / 49" },
        ]
    }

    function test_cycleCounter(data) {
        const c = createTemporaryObject(components, testCase)
        publish(PlaybackPhase.Music, 0, 60, data.cycle, data.cycles, true)
        compare(findChild(c.counter, "cycleText").text, data.text)
        compare(findChild(c.counter, "cycleCaption").text, "REPETAREA CURENTĂ")
        compare(c.counter.Accessible.name, "Repetarea curentă " + data.cycle + " din " + data.cycles)
    }

    function test_progressTimes_data() {
        return [
            // fill: the filled width of the 200 px bar, in whole pixels (the test screen has one pixel per unit)
            { tag: "empty bar at total 0", position: 0, total: 0, text: "0:00 / 0:00", fraction: 0, fill: 0 },
            { tag: "5 s of 1 min", position: 5, total: 60, text: "0:05 / 1:00", fraction: 5 / 60, fill: 17 },
            { tag: "seconds are truncated", position: 5.999999, total: 90, text: "0:05 / 1:30",
              fraction: 5 / 90, fill: 11 },
            { tag: "90 s of 3 min", position: 90, total: 180, text: "1:30 / 3:00", fraction: 0.5, fill: 100 },
            { tag: "no hour field", position: 61 * 60 + 7, total: 75 * 60, text: "61:07 / 75:00",
              fraction: (61 * 60 + 7) / (75 * 60), fill: 163 },
            { tag: "beyond the total", position: 62, total: 60, text: "1:02 / 1:00", fraction: 1, fill: 200 },
            { tag: "gong holds the total", position: 60, total: 60, text: "1:00 / 1:00", fraction: 1, fill: 200 },
        ]
    }

    function test_progressTimes(data) {
        const c = createTemporaryObject(components, testCase)
        publish(PlaybackPhase.Music, data.position, data.total, 1, 1, true)
        compare(findChild(c.progress, "timeText").text, data.text)
        const parts = data.text.split(" / ")
        compare(c.progress.Accessible.name, "Timp scurs: " + parts[0] + ". Timp total: " + parts[1] + ".")
        verify(findChild(c.progress, "timeText").Accessible.ignored)
        // The progress bar's value: whole milliseconds as seconds, never past the total.
        compare(c.progress.Accessible.role, Accessible.ProgressBar)
        compare(c.progress.minimumValue, 0)
        compare(c.progress.maximumValue, Math.floor(data.total * 1000) / 1000)
        fuzzyCompare(c.progress.value, Math.min(data.total, Math.floor(data.position * 1000) / 1000), 1e-9)
        fuzzyCompare(c.progress.fraction, data.fraction, 1e-9)
        const track = findChild(c.progress, "track")
        compare(track.width, 200)
        compare(findChild(c.progress, "fill").width, data.fill)
    }

    SignalSpy { id: fillSpy; signalName: "widthChanged" }

    // Position updates within one second change nothing on screen, so they
    // must not change the scene (and cost a frame); the bar moves with the clock.
    function test_progressFillMovesWithTheClock() {
        const c = createTemporaryObject(components, testCase)
        publish(PlaybackPhase.Music, 45, 60, 1, 1, true)
        const fill = findChild(c.progress, "fill")
        compare(fill.width, 150)
        fillSpy.target = fill
        fillSpy.clear()
        publish(PlaybackPhase.Music, 45.9, 60, 1, 1, true) // 153 px at millisecond resolution
        compare(fill.width, 150)
        compare(findChild(c.progress, "timeText").text, "0:45 / 1:00")
        compare(fillSpy.count, 0)
        publish(PlaybackPhase.Music, 46, 60, 1, 1, true)
        compare(fill.width, 153)
        compare(findChild(c.progress, "timeText").text, "0:46 / 1:00")
        compare(fillSpy.count, 1)
    }

    TextMetrics { id: metrics }

    // The time text must not jitter sideways as the digits change.
    function test_progressDigitsKeepTheirWidth() {
        const c = createTemporaryObject(components, testCase)
        publish(PlaybackPhase.Music, 0, 60, 1, 1, true)
        metrics.font = findChild(c.progress, "timeText").font
        metrics.text = "0:00 / 0:00"
        const reference = metrics.advanceWidth
        for (const text of ["1:11 / 1:11", "4:47 / 8:59", "2:36 / 3:20"]) {
            metrics.text = text
            compare(metrics.advanceWidth, reference, text)
        }
    }

    function test_stopButtonPressLook() {
        publish(PlaybackPhase.Music, 0, 60, 1, 1, true)
        const button = createTemporaryObject(stopButton, testCase)
        tryCompare(button, "width", 56)
        compare(button.Accessible.name, "Oprește")
        compare(button.Accessible.role, Accessible.Button)
        const circle = findChild(button, "circle")
        compare(circle.color.a, 0)
        verify(Qt.colorEqual(circle.border.color, Theme.zen.textSecondary))
        verify(Qt.colorEqual(findChild(button, "stopIcon").color, Theme.zen.textSecondary))

        pressedSpy.target = button
        mousePress(button)
        tryCompare(button, "scale", 0.95)
        tryVerify(() => Math.abs(circle.color.a - 0.1) < 0.01)
        tryVerify(() => Qt.colorEqual(circle.border.color, Theme.zen.textPrimary))
        verify(Qt.colorEqual(findChild(button, "stopIcon").color, Theme.zen.textPrimary))
        compare(pressedSpy.count, 0)
        mouseRelease(button)
        compare(pressedSpy.count, 1)
        tryCompare(button, "scale", 1.0)

        // Sliding off before release is no press.
        mousePress(button, 28, 28)
        mouseMove(button, 28, 200)
        mouseRelease(button, 28, 200)
        compare(pressedSpy.count, 1)
        button.Accessible.pressAction()
        compare(pressedSpy.count, 2)
    }
}
