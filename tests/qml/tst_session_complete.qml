import QtQuick
import QtTest
import Vestrana
import VestranaTest

TestCase {
    id: testCase
    name: "ZenSessionComplete"
    when: windowShown
    visible: true
    width: 340
    height: 600

    Component {
        id: completeView
        ZenSessionComplete { anchors.fill: parent }
    }

    function complete(cycles, seconds) {
        PlaybackDriver.publish(PlaybackPhase.Complete, 0, seconds * 1000000, cycles, cycles, false)
    }

    function test_texts_data() {
        return [
            { tag: "1 × 45 s", cycles: 1, seconds: 45, summary: "1 repetare × 45 s",
              label: "Sesiune completă. 1 repetare de 45 s finalizată." },
            { tag: "3 × 90 s", cycles: 3, seconds: 90, summary: "3 repetări × 1 min 30 s",
              label: "Sesiune completă. 3 repetări de 1 min 30 s finalizate." },
            { tag: "2 min", cycles: 2, seconds: 120, summary: "2 repetări × 2 min",
              label: "Sesiune completă. 2 repetări de 2 min finalizate." },
            { tag: "1 min", cycles: 1, seconds: 60, summary: "1 repetare × 1 min",
              label: "Sesiune completă. 1 repetare de 1 min finalizată." },
            { tag: "65 s", cycles: 49, seconds: 65, summary: "49 de repetări × 1 min 5 s",
              label: "Sesiune completă. 49 de repetări de 1 min 5 s finalizate." },
            { tag: "21, with de", cycles: 21, seconds: 60, summary: "21 de repetări × 1 min",
              label: "Sesiune completă. 21 de repetări de 1 min finalizate." },
            { tag: "part seconds dropped", cycles: 1, seconds: 59.9, summary: "1 repetare × 59 s",
              label: "Sesiune completă. 1 repetare de 59 s finalizată." },
        ]
    }

    function test_texts(data) {
        complete(data.cycles, data.seconds)
        const view = createTemporaryObject(completeView, testCase)
        verify(view.visible)
        compare(findChild(view, "completeHeading").text, "Sesiune completă")
        compare(findChild(view, "completeSummary").text, data.summary)
        compare(view.Accessible.name, data.label)
        const back = findChild(view, "backButton")
        compare(back.text, "Înapoi")
    }

    function test_onlyWhenComplete_data() {
        return [
            { tag: "music", phase: PlaybackPhase.Music, shown: false },
            { tag: "idle", phase: PlaybackPhase.Idle, shown: false },
            { tag: "thanksgiving", phase: PlaybackPhase.ThanksgivingFormula, shown: false },
            { tag: "complete", phase: PlaybackPhase.Complete, shown: true },
        ]
    }

    function test_onlyWhenComplete(data) {
        PlaybackDriver.publish(data.phase, 0, 60000000, 2, 2, false)
        const view = createTemporaryObject(completeView, testCase)
        compare(view.visible, data.shown)
        compare(view.implicitHeight > 0, data.shown)
    }

    function test_checkMarkGrowsIn() {
        complete(1, 45)
        const view = createTemporaryObject(completeView, testCase)
        const circle = findChild(view, "checkCircle")
        verify(circle.scale < 1)
        verify(circle.opacity < 1)
        tryCompare(circle, "scale", 1, 1000)
        compare(circle.opacity, 1)
    }

    function test_reducedMotionShowsItAtOnce() {
        complete(1, 45)
        const view = createTemporaryObject(completeView, testCase, { reduceMotion: true })
        compare(findChild(view, "checkCircle").scale, 1)
        compare(findChild(view, "checkCircle").opacity, 1)
    }

    function test_backStopsThePlayer_data() {
        return [
            { tag: "click" },
            { tag: "Enter" },
            { tag: "assistive press" },
        ]
    }

    function test_backStopsThePlayer(data) {
        complete(3, 90)
        const view = createTemporaryObject(completeView, testCase)
        const back = findChild(view, "backButton")
        waitForRendering(view)
        if (data.tag === "click") {
            mouseClick(back)
        } else if (data.tag === "Enter") {
            back.forceActiveFocus()
            keyClick(Qt.Key_Return)
        } else {
            back.Accessible.pressAction()
        }
        // The session player publishes the idle state after the stop.
        tryVerify(() => PlaybackStateHolder.state.phase === PlaybackPhase.Idle)
        verify(!view.visible)
    }
}
