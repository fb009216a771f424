import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest

// Closing the window, by the title bar or Ctrl+Q, while a session plays asks
// first; idle or done, it closes at once.
TestCase {
    id: testCase
    name: "CloseConfirmation"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: appWindow
        VestranaApp {}
    }

    property var window: null

    function init() {
        window = createTemporaryObject(appWindow, testCase)
        verify(window)
        window.show()
        tryVerify(() => window.visible)
    }

    function cleanup() {
        PlaybackDriver.reset()
        tryVerify(() => PlaybackStateHolder.state.phase === PlaybackPhase.Idle)
    }

    // Made on the first close that asks: none before it.
    function dialog() {
        return findChild(window, "closeSessionDialog")
    }

    function asking() {
        const found = dialog()
        return found !== null && found.opened
    }

    function publish(phase) {
        PlaybackDriver.publish(phase, 5000000, 60000000, 1, 3, phase !== PlaybackPhase.Complete)
    }

    function closeBy(how) {
        if (how === "window")
            window.close()
        else
            keyClick(Qt.Key_Q, Qt.ControlModifier)
    }

    function test_asksOnlyWhileASessionRuns_data() {
        return [
            { tag: "idle, window", phase: PlaybackPhase.Idle, how: "window", asks: false },
            { tag: "complete, Ctrl+Q", phase: PlaybackPhase.Complete, how: "ctrlq", asks: false },
            { tag: "formula, window", phase: PlaybackPhase.Formula, how: "window", asks: true },
            { tag: "music, Ctrl+Q", phase: PlaybackPhase.Music, how: "ctrlq", asks: true },
            { tag: "bell, window", phase: PlaybackPhase.Bell, how: "window", asks: true },
            { tag: "thanksgiving, Ctrl+Q", phase: PlaybackPhase.ThanksgivingFormula, how: "ctrlq", asks: true },
        ]
    }

    function test_asksOnlyWhileASessionRuns(data) {
        publish(data.phase)
        closeBy(data.how)
        if (!data.asks) {
            tryVerify(() => !window.visible, 1000, "closes at once")
            verify(!asking())
            return
        }
        tryVerify(() => asking())
        verify(window.visible, "still open while the question is asked")
        compare(dialog().title, "Sesiunea este în desfășurare. O închei?")
        compare(findChild(dialog(), "cancelButton").text, "Continuă sesiunea")
        compare(findChild(dialog(), "confirmButton").text, "Închide")
    }

    function test_continueKeepsTheSessionAndCloseCloses() {
        publish(PlaybackPhase.Music)
        window.close()
        tryVerify(() => asking())
        mouseClick(findChild(dialog(), "cancelButton"))
        tryVerify(() => !dialog().visible)
        verify(window.visible)
        compare(PlaybackStateHolder.state.phase, PlaybackPhase.Music)

        // Asked again next time, and "Închide" closes.
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        tryVerify(() => asking())
        mouseClick(findChild(dialog(), "confirmButton"))
        tryVerify(() => !window.visible)
    }
}
