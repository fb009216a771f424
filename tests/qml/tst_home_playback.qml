import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "HomeScreenPlayback"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 420
    height: 820

    Component {
        id: app
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: HomeScreen {}
        }
    }

    Component {
        id: bareHome
        HomeScreen {}
    }

    property StackView stack: null
    property var home: null

    function init() {
        stack = createTemporaryObject(app, testCase)
        home = stack.currentItem
        verify(home)
        waitForRendering(stack)
    }

    function cleanup() {
        PlaybackDriver.reset()
        tryVerify(() => PlaybackStateHolder.state.phase === PlaybackPhase.Idle)
        H.clearRecordings(RecordingsNotifier)
        H.resetConfig(SessionConfigNotifier)
    }

    function item(name) {
        const found = findChild(home, name)
        verify(found, name)
        return found
    }

    function publish(phase, playing) {
        PlaybackDriver.publish(phase, 5000000, 60000000, 2, 3, playing)
    }

    function phaseIs(phase) {
        return PlaybackStateHolder.state.phase === phase
    }

    function test_viewFollowsThePhase_data() {
        return [
            { tag: "idle", phase: PlaybackPhase.Idle, view: "idle", line: "" },
            { tag: "formula", phase: PlaybackPhase.Formula, view: "playback",
              line: "Repetarea 2 din 3: se redă formula" },
            { tag: "music", phase: PlaybackPhase.Music, view: "playback",
              line: "Repetarea 2 din 3: muzică de binecuvântare" },
            { tag: "bell", phase: PlaybackPhase.Bell, view: "playback", line: "Repetarea 2 din 3: gong" },
            { tag: "thanksgiving", phase: PlaybackPhase.ThanksgivingFormula, view: "playback",
              line: "Se redă formula de mulțumire" },
            { tag: "complete", phase: PlaybackPhase.Complete, view: "completion", line: "Sesiune completă" },
        ]
    }

    function test_viewFollowsThePhase(data) {
        publish(data.phase, data.phase !== PlaybackPhase.Complete)
        compare(item("idleView").visible, data.view === "idle")
        compare(item("playbackView").active, data.view === "playback")
        compare(item("completionView").active, data.view === "completion")
        // Each step and the end change the status line a screen reader announces.
        const line = item("statusLine")
        compare(line.Accessible.role, Accessible.StatusBar)
        compare(line.visible ? line.Accessible.name : "", data.line)
        if (data.view === "playback") {
            const header = item("playbackHeader")
            compare(header.text, "VESTRANA")
            compare(header.Accessible.role, Accessible.Heading)
            compare(header.Accessible.name, "Vestrana")
            compare(item("cycleCounter").Accessible.name, "Repetarea curentă 2 din 3")
        }
    }

    function test_centreShowsWhatSounds_data() {
        return [
            { tag: "formula", phase: PlaybackPhase.Formula, formulaId: "formula5",
              status: "Se redă formula...", name: "Comuniune cu\nBrahman", text: true, progress: false },
            { tag: "formula, music only", phase: PlaybackPhase.Formula, formulaId: "",
              status: "Se redă formula...", name: "", text: false, progress: false },
            { tag: "thanksgiving", phase: PlaybackPhase.ThanksgivingFormula, formulaId: "formula1",
              status: "Se redă formula de mulțumire...", name: "", text: false, progress: false },
            { tag: "music", phase: PlaybackPhase.Music, formulaId: "formula1",
              status: "", name: "", text: false, progress: true },
            { tag: "bell", phase: PlaybackPhase.Bell, formulaId: "formula1",
              status: "", name: "", text: false, progress: true },
        ]
    }

    function test_centreShowsWhatSounds(data) {
        SessionConfigNotifier.updateFormula(data.formulaId)
        publish(data.phase, true)
        const status = findChild(home, "formulaStatusText")
        compare(status ? status.text : "", data.status)
        if (status)
            verify(Qt.colorEqual(status.color, Theme.zen.accent))
        const name = findChild(home, "formulaName")
        compare(name && name.visible ? name.text : "", data.name)
        if (data.name)
            verify(Qt.colorEqual(name.color, Theme.zen.textSecondary))
        const text = findChild(home, "formulaText")
        compare(!!text && text.visible, data.text)
        if (data.text) {
            compare(text.Accessible.name, "Textul formulei: Comuniune cu\nBrahman")
            // The words themselves are a text of their own inside it.
            const words = findChild(text, "formulaWords")
            const block = findChild(text, "formulaWordsBlock")
            compare([block.Accessible.role, block.Accessible.name], [Accessible.StaticText, words.text])
            verify(words.text.length > 40)
            compare(item("statusLine").Accessible.name, "Repetarea 2 din 3: se redă formula Comuniune cu Brahman")
        }
        // Every line shown is reachable by its own text.
        if (status)
            compare([status.Accessible.role, status.Accessible.name], [Accessible.StaticText, data.status])
        if (data.name)
            compare(name.Accessible.name, "Comuniune cu Brahman")
        compare(item("progressDisplay").visible, data.progress)
    }

    // Each cycle's formula brings a fresh text that starts from the top.
    function test_formulaTextIsNewEachCycle() {
        SessionConfigNotifier.updateFormula("formula1")
        publish(PlaybackPhase.Formula, true)
        const first = findChild(home, "formulaText")
        verify(first)
        publish(PlaybackPhase.Music, true)
        tryVerify(() => !findChild(home, "formulaText"))
        publish(PlaybackPhase.Formula, true)
        const second = findChild(home, "formulaText")
        verify(second)
        verify(second !== first)
        compare(findChild(second, "formulaScroller").contentY, 0)
    }

    function test_buttonSizes_data() {
        return [
            { tag: "compact", height: 700, stop: 48, play: 80 },
            { tag: "regular", height: 750, stop: 56, play: 100 },
        ]
    }

    function test_buttonSizes(data) {
        publish(PlaybackPhase.Music, true)
        const page = createTemporaryObject(bareHome, testCase, { width: 420, height: data.height })
        waitForRendering(page)
        tryCompare(findChild(page, "stopButton"), "width", data.stop)
        tryCompare(findChild(page, "pauseButton"), "width", data.play)
        compare(findChild(page, "stopButton").Accessible.name, "Oprește")
        compare(findChild(page, "pauseButton").Accessible.name, "Pauză")
    }

    // Every step of a session offers stop, and the pause button stays where
    // it was as the steps change (a press aimed at it never lands beside it).
    function test_stopAndPauseStayThroughTheSteps() {
        publish(PlaybackPhase.Music, true)
        const pause = item("pauseButton")
        const stop = item("stopButton")
        tryCompare(stop, "width", stop.size)
        waitForRendering(stack)
        const place = pause.mapToItem(home, 0, 0)
        for (const [phase, playing] of [[PlaybackPhase.Bell, true], [PlaybackPhase.ThanksgivingFormula, true],
                                        [PlaybackPhase.ThanksgivingFormula, false], [PlaybackPhase.Formula, false]]) {
            publish(phase, playing)
            waitForRendering(stack)
            const tag = "phase " + phase + (playing ? ", playing" : ", paused")
            verify(stop.visible, tag)
            compare(stop.width, stop.size, tag)
            compare(pause.mapToItem(home, 0, 0), place, tag)
        }
        mouseClick(stop)
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
    }

    // The real session player over the scripted audio player.
    function test_playStartsASession_data() {
        return [
            { tag: "built-in formula", formulaId: "formula1", firstPhase: PlaybackPhase.Formula },
            { tag: "music only", formulaId: "", firstPhase: PlaybackPhase.Music },
        ]
    }

    function test_playStartsASession(data) {
        SessionConfigNotifier.updateFormula(data.formulaId)
        SessionConfigNotifier.updateRepetitions(2)
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(data.firstPhase) && PlaybackStateHolder.state.isPlaying)
        compare(PlaybackStateHolder.state.totalCycles, 2)
        if (data.formulaId)
            compare(PlaybackDriver.loads[0], FormulaCatalogue.formulaById(data.formulaId).audioPathMale)
        tryCompare(item("playbackView"), "active", true)
        verify(!item("idleView").visible)
        compare(item("pauseButton").Accessible.name, "Pauză")
        compare(item("cycleCounter").Accessible.name, "Repetarea curentă 1 din 2")
        if (data.firstPhase === PlaybackPhase.Formula) {
            PlaybackDriver.completeStep()
            tryVerify(() => phaseIs(PlaybackPhase.Music))
            tryCompare(item("progressDisplay"), "visible", true)
        }
    }

    function test_playWithARecording() {
        const recording = H.addRecordings(RecordingsNotifier, RecordingRig, 1)[0]
        verify(RecordingRig.createFile(recording.filePath))
        SessionConfigNotifier.updateFormula(recording.id)
        compare(item("formulaTile").value, "Înregistrare 1")
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Formula) && PlaybackStateHolder.state.isPlaying)
        compare(PlaybackDriver.loads[0], recording.filePath)
        compare(SessionConfigNotifier.state.formulaId, recording.id)
    }

    // A recording deleted while configured: play clears it and starts nothing; the next play is music only.
    function test_playWithAMissingRecording() {
        SessionConfigNotifier.updateFormula("recording_1700000000000")
        compare(item("formulaTile").value, FormulaCatalogue.noFormula)
        mouseClick(item("playButton"))
        compare(SessionConfigNotifier.state.formulaId, "")
        compare(item("formulaTile").value, FormulaCatalogue.noFormula)
        EventLoop.settle()
        verify(phaseIs(PlaybackPhase.Idle))
        compare(PlaybackDriver.loads.length, 0)
        verify(item("idleView").visible)
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        compare(PlaybackDriver.loads.length, 1) // the music; the first press loaded nothing
    }

    function test_pauseResumeAndStopThroughTheButtons() {
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        waitForRendering(stack)
        const pause = item("pauseButton")
        mouseClick(pause)
        tryCompare(pause.Accessible, "name", "Continuă")
        verify(!PlaybackDriver.playerPlaying)
        verify(phaseIs(PlaybackPhase.Music))
        mouseClick(pause)
        tryCompare(pause.Accessible, "name", "Pauză")
        verify(PlaybackDriver.playerPlaying)
        mouseClick(item("stopButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
        verify(item("idleView").visible)
        verify(!item("playbackView").active)
        verify(!PlaybackDriver.playerPlaying)
    }

    // The sound failing mid-session: one line under the controls, read out as
    // an alert, naming the button that tries again; the retry clears it.
    function test_failureLineInThePlaybackView() {
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        const line = item("playbackFailureLine")
        verify(!line.visible)
        PlaybackDriver.loseOutput("server gone")
        tryVerify(() => line.visible)
        const pause = item("pauseButton")
        compare(pause.Accessible.name, "Continuă")
        // On screen the line names the button by what it shows; to a screen reader, by its name.
        compare(line.text, "Sunetul nu poate fi redat. Apasă butonul ▶ pentru a reîncerca.")
        compare(line.Accessible.name, "Sunetul nu poate fi redat. Apasă Continuă pentru a reîncerca.")
        compare(line.Accessible.role, Accessible.AlertMessage)
        waitForRendering(stack)
        tryVerify(() => line.mapToItem(null, 0, 0).y >= pause.mapToItem(null, 0, pause.height).y
                        && line.height > 0, 1000, "the line sits under the controls")
        verify(phaseIs(PlaybackPhase.Music))

        waitForRendering(stack)
        mouseClick(pause)
        tryVerify(() => PlaybackStateHolder.state.isPlaying)
        verify(!line.visible)
        compare(pause.Accessible.name, "Pauză")
        compare(PlaybackDriver.loads.length, 2) // the music again, from its start
        compare(PlaybackDriver.loads[1], PlaybackDriver.loads[0])

        // A plain pause is no failure.
        mouseClick(pause)
        tryVerify(() => !PlaybackStateHolder.state.isPlaying)
        verify(!line.visible)
    }

    // Publications that carry a message but are no held session show no line.
    function test_failureLineOnlyWhileHeld_data() {
        const music = PlaybackPhase.Music, idle = PlaybackPhase.Idle
        return [
            { tag: "held in music", phase: music, cycles: 1, playing: false, error: "Failed to play music: x", line: true },
            { tag: "refused start, still playing", phase: music, cycles: 1, playing: true, error: "Invalid repetitions: 0", line: false },
            { tag: "paused", phase: music, cycles: 1, playing: false, error: "", line: false },
            { tag: "held at its start", phase: idle, cycles: 1, playing: false, error: "Failed to play music: x", line: true },
            { tag: "refused start, nothing held", phase: idle, cycles: 0, playing: false, error: "Invalid formula ID: x", line: false },
        ]
    }

    function test_failureLineOnlyWhileHeld(data) {
        PlaybackDriver.publish(data.phase, 0, 60000000, data.cycles, data.cycles, data.playing, data.error)
        const name = data.phase === PlaybackPhase.Idle ? "idleFailureLine" : "playbackFailureLine"
        compare(item(name).visible, data.line)
    }

    // Play with no usable output: the idle view says so instead of doing nothing.
    function test_failureLineInTheIdleView() {
        PlaybackDriver.failSource("assets/audio/binecuvantare_1_min.mp3", "no audio output")
        const line = item("idleFailureLine")
        verify(!line.visible)
        mouseClick(item("playButton"))
        tryVerify(() => PlaybackStateHolder.state.errorMessage !== "")
        verify(phaseIs(PlaybackPhase.Idle))
        tryVerify(() => line.visible)
        verify(item("idleView").visible)
        compare(line.text, "Sunetul nu poate fi redat. Apasă butonul ▶ pentru a reîncerca.")
        compare(line.Accessible.name, "Sunetul nu poate fi redat. Apasă Pornește binecuvântarea pentru a reîncerca.")
        compare(item("playButton").Accessible.name, "Pornește binecuvântarea")

        // Using the set-up again clears the line; a failing play brings it back.
        SessionConfigNotifier.toggleBell()
        verify(!line.visible)
        const tries = PlaybackDriver.loads.length
        mouseClick(item("playButton"))
        tryVerify(() => line.visible)
        compare(PlaybackDriver.loads.length, tries + 1)

        // With the output back, play starts the session and the line is gone for good.
        PlaybackDriver.clearFaults()
        mouseClick(item("playButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        PlaybackDriver.reset()
        tryVerify(() => item("idleView").visible)
        verify(!line.visible)
    }

    function test_completionBackReturnsToIdle() {
        PlaybackDriver.publish(PlaybackPhase.Complete, 0, 90000000, 3, 3, false)
        const view = item("sessionComplete")
        compare(findChild(view, "completeSummary").text, "3 repetări × 1 min 30 s")
        waitForRendering(stack)
        mouseClick(findChild(view, "backButton"))
        tryVerify(() => item("idleView").visible)
        verify(!item("completionView").active)
    }

    function test_keyboard() {
        // Tab to the play button and start with Space, as a keyboard user would.
        item("playButton").forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        // The focus follows into the playback view.
        tryVerify(() => testCase.Window.activeFocusItem === findChild(home, "pauseButton"))

        keyClick(Qt.Key_Space)
        tryVerify(() => !PlaybackStateHolder.state.isPlaying)
        keyClick(Qt.Key_Space)
        tryVerify(() => PlaybackStateHolder.state.isPlaying)
        // Where no button has the focus, Space pauses for the whole window.
        home.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => !PlaybackStateHolder.state.isPlaying)
        keyClick(Qt.Key_Space)
        tryVerify(() => PlaybackStateHolder.state.isPlaying)
        // Space on the focused stop button stops; the focus goes to the play button.
        item("stopButton").forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
        tryVerify(() => testCase.Window.activeFocusItem === item("playButton"))

        // Enter presses what has the focus; Escape asks before it stops, as
        // closing the window does, with going on as the focused answer.
        keyClick(Qt.Key_Return)
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        keyClick(Qt.Key_Escape)
        const ask = item("stopSessionDialog")
        tryCompare(ask, "opened", true)
        compare(ask.title, "Sesiunea este în desfășurare. O închei?")
        compare([findChild(ask, "cancelButton").text, findChild(ask, "confirmButton").text],
                ["Continuă sesiunea", "Oprește"])
        tryVerify(() => findChild(ask, "cancelButton").activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(ask, "visible", false)
        EventLoop.settle()
        verify(phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        keyClick(Qt.Key_Escape)
        tryCompare(ask, "opened", true)
        keyClick(Qt.Key_Escape) // Escape in the question keeps the session too
        tryCompare(ask, "visible", false)
        verify(phaseIs(PlaybackPhase.Music))
        keyClick(Qt.Key_Escape)
        tryCompare(ask, "opened", true)
        tryVerify(() => findChild(ask, "cancelButton").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(ask, "confirmButton").activeFocus)
        keyClick(Qt.Key_Return)
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
        tryCompare(ask, "visible", false)

        // In the completion view Escape goes back.
        PlaybackDriver.publish(PlaybackPhase.Complete, 0, 60000000, 1, 1, false)
        keyClick(Qt.Key_Escape)
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
    }

    // The keyboard's media keys, pressed in the window, wherever the focus is.
    function test_mediaKeys() {
        KeyDriver.click(Qt.Key_MediaPlay)
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
        KeyDriver.click(Qt.Key_MediaPause)
        tryVerify(() => !PlaybackStateHolder.state.isPlaying)
        KeyDriver.click(Qt.Key_MediaPause) // already paused: nothing
        KeyDriver.click(Qt.Key_MediaTogglePlayPause)
        tryVerify(() => PlaybackStateHolder.state.isPlaying)
        KeyDriver.click(Qt.Key_MediaTogglePlayPause)
        tryVerify(() => !PlaybackStateHolder.state.isPlaying)
        KeyDriver.click(Qt.Key_MediaPlay)
        tryVerify(() => PlaybackStateHolder.state.isPlaying)
        KeyDriver.click(Qt.Key_MediaStop)
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
        // From idle the toggle starts the configured session too.
        KeyDriver.click(Qt.Key_MediaTogglePlayPause)
        tryVerify(() => phaseIs(PlaybackPhase.Music) && PlaybackStateHolder.state.isPlaying)
    }

    function test_keyboardLeavesOtherPagesAlone() {
        // The formula screen on top keeps its own Escape even while a session plays.
        mouseClick(item("formulaTile"))
        compare(stack.depth, 2)
        tryCompare(stack.currentItem.StackView, "status", StackView.Active)
        publish(PlaybackPhase.Music, true)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
        EventLoop.settle() // a stop is published a turn later
        verify(phaseIs(PlaybackPhase.Music))
        verify(PlaybackStateHolder.state.isPlaying)
        // During the thanksgiving formula Escape offers the stop too, asking first as in every step.
        publish(PlaybackPhase.ThanksgivingFormula, true)
        tryCompare(home.StackView, "status", StackView.Active)
        keyClick(Qt.Key_Escape)
        const ask = item("stopSessionDialog")
        tryCompare(ask, "opened", true)
        mouseClick(findChild(ask, "confirmButton"))
        tryVerify(() => phaseIs(PlaybackPhase.Idle))
    }
}
