import QtQuick
import QtTest
import Vestrana
import VestranaTest

TestCase {
    id: testCase
    name: "ZenPlayButton"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 340
    height: 300

    Component {
        id: playButton
        ZenPlayButton {}
    }

    SignalSpy { id: pressedSpy; signalName: "tap" }

    function cleanup() {
        pressedSpy.clear()
        // Back to idle, but a test that published nothing leaves the holder without a state.
        if (PlaybackStateHolder.hasState)
            PlaybackDriver.publish(PlaybackPhase.Idle, 0, 0, 0, 0, false)
    }

    function test_idleLookWithoutState_data() {
        return [
            { tag: "home", size: 100 },
            { tag: "compact", size: 80 },
        ]
    }

    function test_idleLookWithoutState(data) {
        verify(!PlaybackStateHolder.hasState)
        const button = createTemporaryObject(playButton, testCase, { size: data.size })
        compare(button.Accessible.name, "Pornește binecuvântarea")
        compare(button.Accessible.role, Accessible.Button)
        verify(button.visible)
        tryCompare(button, "width", data.size)
        compare(button.height, data.size)
        const circle = findChild(button, "circle")
        compare(circle.color.a, 0)
        verify(Qt.colorEqual(circle.border.color, Theme.zen.textPrimary))
        verify(findChild(button, "playIcon").visible)
        verify(!findChild(button, "pauseIcon").visible)
    }

    function test_completedTapReportsOnePress() {
        const button = createTemporaryObject(playButton, testCase)
        tryCompare(button, "width", 100)
        pressedSpy.target = button
        mouseClick(button)
        compare(pressedSpy.count, 1)
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        button.Accessible.pressAction()
        compare(pressedSpy.count, 3)
    }

    function test_slidingOffReportsNothing() {
        const button = createTemporaryObject(playButton, testCase)
        tryCompare(button, "width", 100)
        pressedSpy.target = button
        mousePress(button, 50, 50)
        tryCompare(button, "scale", 0.95)
        mouseMove(button, 50, 180)
        tryCompare(button, "scale", 1.0)
        mouseRelease(button, 50, 180)
        compare(pressedSpy.count, 0)
    }

    function test_lookFollowsThePublishedState_data() {
        return [
            { tag: "playing", phase: PlaybackPhase.Music, playing: true, shown: true, name: "Pauză",
              filled: true },
            { tag: "paused", phase: PlaybackPhase.Formula, playing: false, shown: true, name: "Continuă",
              filled: false },
            { tag: "idle", phase: PlaybackPhase.Idle, playing: false, shown: true,
              name: "Pornește binecuvântarea", filled: false },
            { tag: "complete", phase: PlaybackPhase.Complete, playing: false, shown: false, name: "", filled: false },
        ]
    }

    function test_lookFollowsThePublishedState(data) {
        const button = createTemporaryObject(playButton, testCase)
        PlaybackDriver.publish(data.phase, 0, 60000000, 1, 1, data.playing)
        compare(button.visible, data.shown)
        if (!data.shown) {
            tryCompare(button, "width", 0)
            return
        }
        compare(button.Accessible.name, data.name)
        verify(findChild(button, "pauseIcon").visible === data.filled)
        verify(findChild(button, "playIcon").visible === !data.filled)
        const circle = findChild(button, "circle")
        tryVerify(() => Qt.colorEqual(circle.border.color, data.filled ? Theme.zen.accent : Theme.zen.textPrimary))
        tryCompare(circle.color, "a", data.filled ? 1 : 0)
    }
}
