import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "RecordingDialog"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: dialogComponent
        RecordingDialog {}
    }

    property var dialog: null
    property var results: []

    function init() {
        results = []
        dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.finished.connect((r) => results.push(r))
        dialog.open()
        tryVerify(() => dialog.opened)
    }

    function cleanup() {
        RecordingRig.reset()
        InputDeviceNotifier.choose("")
        // Whatever step a test left the session in: back to ready, no failure line.
        RecordingSessionNotifier.cancel()
        tryVerify(() => RecordingSessionNotifier.state.step === RecordingStep.Ready
                        && RecordingSessionNotifier.state.failure === RecordingFailure.None)
        H.clearRecordings(RecordingsNotifier)
        H.resetConfig(SessionConfigNotifier)
        RecordingRig.removeFiles()
    }

    function part(name) {
        return findChild(dialog.contentItem, name)
    }

    // The button of that name in the view that is shown.
    function button(name) {
        const view = part(dialog.view + "View")
        return findChild(view, name)
    }

    function press(name) {
        const b = button(name)
        verify(b && b.visible, name)
        b.Accessible.pressAction()
    }

    function startTake() {
        press("startButton")
        tryCompare(dialog, "view", "recorder")
    }

    function stopTake(ms) {
        RecordingRig.advance(ms)
        press("stopButton")
        tryCompare(dialog, "view", "naming")
    }

    // The meter follows the last level sample, on a -60..0 dBFS scale read as percent.
    function test_inputLevelMeter_data() {
        return [
            { tag: "full scale", dBFS: 0, percent: 100 },
            { tag: "speech", dBFS: -18, percent: 70 },
            { tag: "at the floor", dBFS: -60, percent: 0 },
            { tag: "digital silence", dBFS: -160, percent: 0 },
        ]
    }
    function test_inputLevelMeter(data) {
        startTake()
        const meter = part("inputLevelMeter")
        verify(meter.visible)
        compare(meter.Accessible.role, Accessible.ProgressBar)
        compare(meter.Accessible.name, "Nivelul microfonului")
        RecordingRig.sample(-30)
        RecordingRig.sample(data.dBFS)
        tryCompare(meter, "value", data.percent)
        compare(meter.Accessible.description, data.percent + "%")
    }

    // The hint needs 3 s below -50 dBFS; one louder sample takes it away again.
    function test_silenceHint() {
        startTake()
        const hint = part("silenceHint")
        for (let i = 0; i < 14; ++i)
            RecordingRig.sample(-70)
        verify(!hint.visible)
        RecordingRig.sample(-55)
        tryVerify(() => hint.visible)
        compare(hint.text, "Nu se aude nimic. Verifică microfonul.")
        RecordingRig.sample(-30)
        tryVerify(() => !hint.visible)
        // Paused, the meter and the hint go.
        for (let i = 0; i < 15; ++i)
            RecordingRig.sample(-90)
        tryVerify(() => hint.visible)
        press("pauseButton")
        tryVerify(() => !hint.visible && !part("inputLevelMeter").visible)
    }

    function reopen() {
        dialog.close()
        tryVerify(() => !dialog.visible)
        dialog.open()
        tryVerify(() => dialog.opened)
    }

    // One microphone offers no choice; with two, the choice lists them after
    // the system's default, and a take records from the one chosen.
    function test_inputChoice() {
        const choice = part("inputChoice")
        RecordingRig.setInputs([{ id: "usb", name: "USB Microphone" }])
        reopen()
        tryCompare(InputDeviceNotifier.state.devices, "length", 1)
        verify(!choice.visible)

        RecordingRig.setInputs([{ id: "usb", name: "USB Microphone" }, { id: "pci", name: "Built-in Audio" }])
        reopen()
        tryVerify(() => choice.visible)
        compare(choice.Accessible.name, "Microfon")
        const rows = H.findAll(choice, "inputDefault").concat(H.findAll(choice, "inputDevice"))
                     .sort((a, b) => a.y - b.y)
        verify(rows.every((r) => r.Accessible.role === Accessible.RadioButton))
        compare(rows.map((r) => r.Accessible.name),
                ["Microfonul implicit al sistemului", "USB Microphone", "Built-in Audio"])
        compare(rows.map((r) => r.Accessible.checked), [true, false, false])

        rows[2].Accessible.pressAction()
        compare(rows.map((r) => r.Accessible.checked), [false, false, true])
        // The arrows walk the choice and choose as they go.
        rows[2].forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(rows.map((r) => r.Accessible.checked), [false, true, false])
        startTake()
        compare(RecordingRig.lastInput(), "usb")
        press("cancelButton")
        tryVerify(() => !dialog.opened)
        InputDeviceNotifier.choose("")
    }

    function test_readyView() {
        compare(dialog.view, "ready")
        compare(dialog.title, "Înregistrare nouă")
        const texts = H.findAll(part("readyView"), "").filter((t) => t.text !== undefined).map((t) => t.text)
        verify(texts.indexOf("Înregistrează propria formulă de binecuvântare (maxim 1 min).") >= 0, texts)
        compare(button("cancelButton").Accessible.name, "Anulează")
        compare(button("startButton").Accessible.name, "Începe")
        compare(dialog.closePolicy, Popup.NoAutoClose)
        verify(!dialog.interactive)
    }

    function test_recorderClock_data() {
        return [
            { tag: "start", ms: 0, elapsed: "0:00", remaining: "Maxim 1:00 rămas", stop: false },
            { tag: "first tick", ms: 100, elapsed: "0:00", remaining: "Maxim 0:59 rămas", stop: false },
            { tag: "one second", ms: 1000, elapsed: "0:01", remaining: "Maxim 0:59 rămas", stop: false },
            { tag: "next tick", ms: 1100, elapsed: "0:01", remaining: "Maxim 0:58 rămas", stop: true },
            { tag: "59.9 s", ms: 59900, elapsed: "0:59", remaining: "Maxim 0:00 rămas", stop: true },
        ]
    }

    function test_recorderClock(data) {
        startTake()
        compare(dialog.title, "Înregistrare")
        RecordingRig.advance(data.ms)
        compare(part("elapsedText").text, data.elapsed)
        compare(part("elapsedText").color, Theme.zen.error)
        compare(part("remainingText").text, data.remaining)
        verify(part("recordingIndicator").visible)
        compare(part("recordingText").text, "Se înregistrează...")
        compare(button("stopButton").visible, data.stop)
        compare(button("pauseButton").Accessible.name, "Pauză")
    }

    function test_pauseFreezesTheClock() {
        startTake()
        RecordingRig.advance(10000)
        press("pauseButton")
        tryCompare(RecordingSessionNotifier.state, "status", RecordingSessionStatus.Paused)
        RecordingRig.advance(5000)
        compare(part("elapsedText").text, "0:10")
        compare(part("elapsedText").color, Theme.zen.textPrimary)
        verify(part("pausedText").visible)
        verify(!part("recordingIndicator").visible)
        compare(button("pauseButton").Accessible.name, "Continuă")
        press("pauseButton")
        tryCompare(RecordingSessionNotifier.state, "status", RecordingSessionStatus.Recording)
        RecordingRig.advance(1000)
        compare(part("elapsedText").text, "0:11")
    }

    // The take ends at the limit however much more the microphone gives, and is
    // saved at exactly a minute.
    function test_stopsByItselfAtTheLimit_data() {
        return [
            { tag: "at the limit", ms: 60000 },
            { tag: "past the limit", ms: 75000 },
        ]
    }

    function test_stopsByItselfAtTheLimit(data) {
        startTake()
        RecordingRig.advance(data.ms)
        compare(part("remainingText").text, "Maxim 0:00 rămas")
        tryCompare(dialog, "view", "naming")
        compare(dialog.title, "Denumește înregistrarea")
        compare(part("nameField").text, "Înregistrare 1")
        compare(RecordingSessionNotifier.state.status, RecordingSessionStatus.Idle)
        press("saveButton")
        tryVerify(() => !dialog.visible)
        compare(RecordingsNotifier.recordings[0].durationUs, 60000000)
    }

    function test_saveListsTheTakeUnselected() {
        H.addRecordings(RecordingsNotifier, RecordingRig, 2)
        startTake()
        const path = RecordingSessionNotifier.state.filePath
        stopTake(5000)
        const field = part("nameField")
        compare(field.text, "Înregistrare 3")
        tryVerify(() => field.activeFocus)
        field.text = "  Rugăciune de dimineață  "
        keyClick(Qt.Key_Return)
        tryVerify(() => !dialog.visible)
        compare(RecordingsNotifier.recordings.length, 3)
        const saved = RecordingsNotifier.recordings[2]
        compare(saved.name, "Rugăciune de dimineață")
        // The take kept its hidden name until the save, which gave it its final one.
        verify(path.endsWith("/." + saved.id + ".part.m4a"), path)
        compare(saved.filePath, RecordingRig.recordingsFolder + "/" + saved.id + ".m4a")
        verify(FormulaCatalogue.isRecordingId(saved.id))
        compare(saved.durationUs, 5000000)
        compare(results.length, 1)
        compare(results[0].id, saved.id)
        compare(SessionConfigNotifier.state.formulaId, "")
        compare(RecordingRig.files(), ["recording_1001.m4a", "recording_1002.m4a", saved.id + ".m4a"])
    }

    function test_takeStaysHiddenWhileNaming() {
        startTake()
        const path = RecordingSessionNotifier.state.filePath
        stopTake(2000)
        // Listed nowhere yet: under a name the next start's clean-up removes.
        compare(RecordingRig.files(), [path.substring(path.lastIndexOf("/") + 1)])
        verify(/^\.recording_\d+\.part\.m4a$/.test(RecordingRig.files()[0]), RecordingRig.files())
    }

    function test_blankNameSavesNothing_data() {
        return [
            { tag: "cleared", name: "" },
            { tag: "spaces", name: "   " },
        ]
    }

    function test_blankNameSavesNothing(data) {
        startTake()
        stopTake(2000)
        part("nameField").text = data.name
        press("saveButton")
        verify(dialog.opened)
        compare(dialog.view, "naming")
        compare(RecordingsNotifier.recordings.length, 0)
    }

    function test_nameFieldTakesFiftyCharacters() {
        startTake()
        stopTake(2000)
        const field = part("nameField")
        tryVerify(() => field.activeFocus)
        field.selectAll()
        for (let i = 0; i < 51; ++i)
            keyClick("a")
        compare(field.text, "a".repeat(50))
        compare(part("nameCounter").text, "50/50")
    }

    function test_cancelLeavesNoTake_data() {
        return [
            { tag: "ready", stage: "ready" },
            { tag: "recording", stage: "recorder" },
            { tag: "naming", stage: "naming" },
            // Escape closes the sheet as its cancel button does, the name field focused too.
            { tag: "ready, Escape", stage: "ready", escape: true },
            { tag: "recording, Escape", stage: "recorder", escape: true },
            { tag: "naming, Escape", stage: "naming", escape: true },
        ]
    }

    function test_cancelLeavesNoTake(data) {
        let path = ""
        if (data.stage !== "ready") {
            startTake()
            path = RecordingSessionNotifier.state.filePath
            RecordingRig.advance(3000)
            if (data.stage === "naming")
                stopTake(0)
        }
        if (data.escape) {
            if (data.stage === "naming")
                tryVerify(() => part("nameField").activeFocus)
            keyClick(Qt.Key_Escape)
        } else {
            press(data.stage === "naming" ? "namingCancelButton" : "cancelButton")
        }
        tryVerify(() => !dialog.visible)
        compare(RecordingSessionNotifier.state.status, RecordingSessionStatus.Idle)
        compare(RecordingsNotifier.recordings.length, 0)
        compare(results.length, 0)
        if (path)
            tryVerify(() => !RecordingRig.fileExists(path))
    }

    function test_refusedMicrophone() {
        RecordingRig.setInputs([{ id: "mic", name: "Microfon USB" }])
        RecordingRig.permissionGranted = false
        press("startButton")
        tryCompare(dialog, "view", "refusal")
        compare(dialog.title, "")
        const texts = H.findAll(part("refusalView"), "").filter((t) => t.text !== undefined).map((t) => t.text)
        verify(texts.indexOf("Acces la microfon refuzat") >= 0, texts)
        verify(texts.indexOf("Permite accesul la microfon din setările de confidențialitate sau de sunet ale sistemului pentru a înregistra formule.") >= 0,
               texts)
        compare(RecordingSessionNotifier.state.status, RecordingSessionStatus.Idle)
        press("closeButton")
        tryVerify(() => !dialog.visible)
        compare(RecordingSessionNotifier.state.step, RecordingStep.Ready)
        compare(RecordingsNotifier.recordings.length, 0)
        compare(results.length, 0)
    }

    function test_failedStopKeepsTheRecorder() {
        startTake()
        RecordingRig.failStop = "device lost"
        RecordingRig.advance(2000)
        press("stopButton")
        // A second stop answers after the first: by then the first has failed.
        let answered = null
        RecordingSessionNotifier.stop((result) => answered = result.error)
        tryVerify(() => answered !== null)
        compare(answered, "device lost")
        compare(dialog.view, "recorder")
        verify(button("stopButton").visible)
        verify(button("cancelButton").visible)
    }

    // However the take is lost, the sheet says so, keeps nothing of it and starts a new one.
    function test_lostTake_data() {
        return [
            { tag: "fails while recording", how: "fail", paused: false },
            { tag: "fails while paused", how: "fail", paused: true },
            { tag: "stop cannot finish the file", how: "finish", paused: false },
            { tag: "stop yields no file", how: "noPath", paused: false },
        ]
    }

    function test_lostTake(data) {
        startTake()
        RecordingRig.advance(2000)
        if (data.paused) {
            press("pauseButton")
            tryCompare(RecordingSessionNotifier.state, "status", RecordingSessionStatus.Paused)
        }
        if (data.how === "fail") {
            RecordingRig.failTake("disk full")
        } else {
            RecordingRig.failFinish = data.how === "finish" ? "disk full" : ""
            RecordingRig.stopReportsNoPath = data.how === "noPath"
            press("stopButton")
        }
        tryCompare(dialog, "view", "ready")
        compare(dialog.title, "Înregistrare nouă")
        verify(part("failureText").visible)
        compare(part("failureText").text, "Înregistrarea s-a întrerupt.")
        compare(part("failureText").Accessible.name, "Înregistrarea s-a întrerupt.")
        compare(RecordingSessionNotifier.state.status, RecordingSessionStatus.Idle)
        compare(RecordingRig.files(), [])
        compare(RecordingsNotifier.recordings.length, 0)

        RecordingRig.reset()
        startTake()
        compare(dialog._failure, "") // a new take clears the line
        stopTake(3000)
        press("saveButton")
        tryVerify(() => !dialog.visible)
        compare(RecordingsNotifier.recordings.length, 1)
        compare(RecordingsNotifier.recordings[0].durationUs, 3000000)
    }

    function test_takeThatCannotBeKeptIsNotListed() {
        startTake()
        const path = RecordingSessionNotifier.state.filePath
        stopTake(2000)
        // Something already holds the take's final name: the save must not replace it.
        const taken = path.replace("/.", "/").replace(".part.m4a", ".m4a")
        verify(RecordingRig.createFile(taken))
        press("saveButton")
        tryCompare(dialog, "view", "ready")
        verify(dialog.opened)
        compare(part("failureText").text, "Înregistrarea nu a putut fi salvată.")
        compare(RecordingsNotifier.recordings.length, 0)
        compare(results.length, 0)
        compare(RecordingRig.files(), [taken.substring(taken.lastIndexOf("/") + 1)])
        press("cancelButton")
        tryVerify(() => !dialog.visible)
    }

    // A full library cannot take the recording: the sheet says so and keeps
    // nothing of the take, instead of closing as if it were saved.
    function test_saveIntoAFullLibraryFails() {
        H.addRecordings(RecordingsNotifier, RecordingRig, 10)
        startTake()
        stopTake(2000)
        press("saveButton")
        tryCompare(dialog, "view", "ready")
        verify(dialog.opened)
        compare(part("failureText").text, "Înregistrarea nu a putut fi salvată.")
        compare(results.length, 0)
        compare(RecordingsNotifier.recordings.length, 10)
        compare(RecordingRig.files().filter((f) => f.startsWith(".")), [])
    }

    // A take that cannot start says why in the sheet, and a new try can follow.
    function test_takeThatCannotStartSaysWhy_data() {
        return [
            { tag: "no microphone", granted: false, failStart: "",
              text: "Niciun microfon nu este disponibil. Conectează un microfon și încearcă din nou." },
            { tag: "audio server gone", granted: true, failStart: "Cannot open the audio input: Connection refused",
              text: "Înregistrarea nu a putut începe. Verifică microfonul și sunetul sistemului, apoi încearcă din nou." },
        ]
    }
    function test_takeThatCannotStartSaysWhy(data) {
        RecordingRig.permissionGranted = data.granted
        RecordingRig.failStart = data.failStart
        press("startButton")
        tryCompare(part("failureText"), "text", data.text)
        verify(part("failureText").visible)
        compare(part("failureText").Accessible.name, data.text)
        compare(dialog.view, "ready")
        compare(RecordingRig.files(), [])
        RecordingRig.reset()
        startTake()
        compare(dialog._failure, "")
    }

    // A full disk: the list of recordings cannot be written. The sheet says so
    // where the name was typed, lists nothing and keeps the take; once there
    // is room again the same take saves.
    function test_saveOntoAFullDisk() {
        startTake()
        stopTake(2000)
        const take = RecordingSessionNotifier.state.filePath
        RecordingRig.listUnwritable = true
        part("nameField").text = "Seara"
        press("saveButton")
        tryCompare(part("saveFailureText"), "text", "Înregistrarea nu a putut fi salvată: nu mai este loc pe disc.")
        verify(part("saveFailureText").visible)
        compare(dialog.view, "naming")
        verify(dialog.opened)
        compare(results.length, 0)
        compare(RecordingsNotifier.recordings.length, 0)
        verify(RecordingRig.fileExists(take))
        verify(button("saveButton").enabled)

        RecordingRig.listUnwritable = false
        press("saveButton")
        tryVerify(() => !dialog.visible)
        compare(results.length, 1)
        compare(RecordingsNotifier.recordings.length, 1)
        compare(RecordingsNotifier.recordings[0].name, "Seara")
        compare(RecordingRig.files(), [RecordingsNotifier.recordings[0].id + ".m4a"])
    }
}
