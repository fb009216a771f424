import QtQuick
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "ZenFormulaText"
    when: windowShown
    visible: true
    width: 340
    height: 600

    Component {
        id: formulaText
        ZenFormulaText { width: 300 }
    }

    // The formula step of a session of the current configuration.
    function speak() {
        PlaybackDriver.publish(PlaybackPhase.Formula, 0, 50000000, 1, 1, true)
    }

    function init() {
        speak()
    }

    function cleanup() {
        PlaybackStateHolder.windowShown = true
        H.clearRecordings(RecordingsNotifier)
        H.resetConfig(SessionConfigNotifier)
    }

    function test_labels_data() {
        return [
            { tag: "male", formulaId: "formula1", isMale: true },
            { tag: "female", formulaId: "formula1", isMale: false },
            { tag: "names differ by gender", formulaId: "formula5", isMale: false },
        ]
    }

    function test_labels(data) {
        SessionConfigNotifier.updateFormula(data.formulaId)
        if (!data.isMale)
            SessionConfigNotifier.toggleGender()
        speak()
        const view = createTemporaryObject(formulaText, testCase)
        const formula = FormulaCatalogue.formulaById(data.formulaId)
        compare(view.Accessible.name, "Textul formulei: " + formula.shortName(data.isMale))
        compare(view.text, formula.text(data.isMale))
        compare(view.spokenDurationMs, (data.isMale ? formula.durationMaleUs : formula.durationFemaleUs) / 1000)
        const text = findChild(view, "formulaWords")
        verify(text.font.italic)
        compare(text.horizontalAlignment, Text.AlignHCenter)
        verify(view.visible)
        verify(!findChild(view, "recordingLine").visible)
    }

    function test_recordingShowsItsLine() {
        SessionConfigNotifier.updateFormula("recording_1700000000000")
        speak()
        const view = createTemporaryObject(formulaText, testCase)
        verify(view.visible)
        verify(view.implicitHeight > 0)
        const line = findChild(view, "recordingLine")
        verify(line.visible)
        compare(line.text, "Se redă înregistrarea personală...")
        verify(!findChild(view, "formulaScroller").visible)
        // Not in the library (yet): the generic name.
        compare(view.Accessible.name, "Se redă înregistrarea: Înregistrare")
    }

    function test_recordingIsNamedFromTheLibrary() {
        const recording = H.addRecordings(RecordingsNotifier, RecordingRig, 1)[0]
        SessionConfigNotifier.updateFormula(recording.id)
        speak()
        const view = createTemporaryObject(formulaText, testCase)
        compare(view.Accessible.name, "Se redă înregistrarea: Înregistrare 1")
        RecordingsNotifier.rename(recording.id, "Rugăciune")
        speak()
        compare(view.Accessible.name, "Se redă înregistrarea: Rugăciune")
    }

    function test_noFormulaTakesNoSpace() {
        const view = createTemporaryObject(formulaText, testCase)
        verify(!view.visible)
        compare(view.implicitHeight, 0)
        compare(view.implicitWidth, 0)
    }

    function test_textThatFitsStaysStill() {
        SessionConfigNotifier.updateFormula("formula1")
        const view = createTemporaryObject(formulaText, testCase)
        H.nextFrame(testCase, view.Window.window) // the scroll is decided on the first frame
        compare(findChild(view, "formulaScroller").contentY, 0)
        verify(!findChild(view, "scrollAnimation").running)
    }

    // A panel shorter than its text; the text scrolls over the spoken duration.
    function tallText(isMale) {
        SessionConfigNotifier.updateFormula("formula1")
        if (!isMale)
            SessionConfigNotifier.toggleGender()
        const view = createTemporaryObject(formulaText, testCase, { height: 24 })
        const scroller = findChild(view, "formulaScroller")
        verify(scroller.contentHeight > scroller.height)
        return view
    }

    function test_scrollRunsOverTheSpokenDuration_data() {
        return [
            { tag: "male", isMale: true },
            { tag: "female", isMale: false },
        ]
    }

    function test_scrollRunsOverTheSpokenDuration(data) {
        const view = tallText(data.isMale)
        const animation = findChild(view, "scrollAnimation")
        tryVerify(() => animation.running)
        const formula = FormulaCatalogue.formulaById("formula1")
        compare(animation.duration, (data.isMale ? formula.durationMaleUs : formula.durationFemaleUs) / 1000)
        const scroller = findChild(view, "formulaScroller")
        compare(animation.to, scroller.contentHeight - scroller.height)
        compare(animation.easing.type, Easing.Linear)
        tryVerify(() => scroller.contentY > 0)
    }

    function test_pauseFreezesAndResumeDoesNotRestart() {
        const view = tallText(true)
        const scroller = findChild(view, "formulaScroller")
        tryVerify(() => scroller.contentY > 0)
        PlaybackDriver.publish(PlaybackPhase.Formula, 1000000, 50000000, 1, 1, false)
        const frozen = scroller.contentY
        H.nextFrame(testCase, view.Window.window)
        compare(scroller.contentY, frozen)
        PlaybackDriver.publish(PlaybackPhase.Formula, 1000000, 50000000, 1, 1, true)
        H.nextFrame(testCase, view.Window.window)
        compare(scroller.contentY, frozen)
        verify(!findChild(view, "scrollAnimation").running)
    }

    // Out of sight the scroll holds still (no frame, no tick); seen again, it
    // goes on from where the words are by then, still ending with them.
    function test_hiddenScrollCatchesUp() {
        const view = tallText(true)
        const animation = findChild(view, "scrollAnimation")
        const scroller = findChild(view, "formulaScroller")
        tryVerify(() => animation.running)
        const perMs = animation.to / animation.duration
        const end = Date.now() + animation.duration
        PlaybackStateHolder.windowShown = false
        verify(!animation.running)
        const held = scroller.contentY
        wait(300)
        compare(scroller.contentY, held)
        PlaybackStateHolder.windowShown = true
        verify(animation.running)
        verify(scroller.contentY >= held + 300 * perMs)
        // Same pace, same end: what is left of the distance over what is left of the time.
        fuzzyCompare(animation.duration, end - Date.now(), 100)
    }

    function test_pauseWhileHiddenFreezesWhereTheWordsStopped() {
        const view = tallText(true)
        const animation = findChild(view, "scrollAnimation")
        const scroller = findChild(view, "formulaScroller")
        tryVerify(() => animation.running)
        const perMs = animation.to / animation.duration
        PlaybackStateHolder.windowShown = false
        const held = scroller.contentY
        wait(300)
        PlaybackDriver.publish(PlaybackPhase.Formula, 1000000, 50000000, 1, 1, false)
        const paused = scroller.contentY
        verify(paused >= held + 300 * perMs)
        PlaybackStateHolder.windowShown = true
        verify(!animation.running)
        compare(scroller.contentY, paused)
    }

    function test_startsOnlyOnceItSounds() {
        PlaybackDriver.publish(PlaybackPhase.Formula, 0, 50000000, 1, 1, false)
        const view = tallText(true)
        H.nextFrame(testCase, view.Window.window)
        verify(!findChild(view, "scrollAnimation").running)
        PlaybackDriver.publish(PlaybackPhase.Formula, 0, 50000000, 1, 1, true)
        tryVerify(() => findChild(view, "scrollAnimation").running)
    }
}
