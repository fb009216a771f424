import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H
import "layout.js" as L

// Every screen, sheet and dialog of the app window laid out on a small phone,
// a common phone held upright, the same phone held sideways and the desktop's
// default window: nothing outside the window or its scrolling area, nothing
// on top of anything else, no text cut short, long pages showing that they
// scroll, targets a thumb can hit, and the session's own buttons always on
// screen.
TestCase {
    id: testCase
    name: "Layout"
    when: windowShown
    visible: true
    width: 100
    height: 100

    Component {
        id: appWindow
        VestranaApp {}
    }

    // A small phone, a common one upright and sideways, and the desktop's default window.
    readonly property var sizes: [[320, 568], [360, 720], [720, 360], [420, 820]]

    property var window: null

    function cleanup() {
        if (window)
            window.destroy()
        window = null
        PlaybackDriver.reset()
        tryVerify(() => PlaybackStateHolder.state.phase === PlaybackPhase.Idle)
        RecordingSessionNotifier.cancel(() => {})
        H.clearRecordings(RecordingsNotifier)
        RecordingRig.reset()
        RecordingRig.removeFiles()
        JournalRig.reset()
        H.resetConfig(SessionConfigNotifier)
    }

    function pages() { return findChild(window, "pages") }
    function home() { return pages().get(0) }

    function push(open) {
        open()
        tryCompare(pages(), "busy", false)
        waitForRendering(pages().currentItem)
        return pages().currentItem
    }

    function opened(host, name) {
        const popup = findChild(host, name)
        verify(popup, name)
        tryCompare(popup, "opened", true)
        return popup
    }

    function popupItem(popup) {
        return popup.contentItem.parent
    }

    function playing(phase) {
        SessionConfigNotifier.updateRepetitions(7)
        SessionConfigNotifier.updateFormula(FormulaCatalogue.formulasFor(true)[0].id)
        PlaybackDriver.publish(phase, 5000000, 60000000, 2, 7, true)
        tryVerify(() => home().view === HomeScreen.Playback)
        waitForRendering(window.contentItem)
    }

    function seedJournal() {
        JournalRig.add("2026-12-14T08:00", "completed", 300, 5, 5, "Autobinecuvântare")
        JournalRig.add("2026-12-15T21:10", "interrupted", 125, 1, 3, "")
        JournalRig.add("2026-12-16T07:00", "completed", 2940, 49, 49, "Binecuvântarea familiei")
        JournalRig.add("2026-12-16T15:02", "stopped", 241, 3, 7, "Autobinecuvântare")
    }

    function formulaScreen() {
        H.addRecordings(RecordingsNotifier, RecordingRig, 3)
        return push(() => home()._showFormulaPicker())
    }

    function recordingSheet() {
        RecordingRig.setInputs([{ id: "usb", name: "USB Microphone" }, { id: "hdmi", name: "Monitor HDMI" }])
        const screen = formulaScreen()
        screen._showRecordingDialog()
        return opened(screen, "recordingDialog")
    }

    // What each row opens, and returns: { root: the item to check, fixed: the
    // names of the controls that must be on screen without scrolling }.
    readonly property var screens: ({
        "home": () => ({ root: window.contentItem, fixed: ["playButton"] }),
        "playback, formula": () => {
            playing(PlaybackPhase.Formula)
            return { root: window.contentItem, fixed: ["pauseButton", "stopButton"] }
        },
        "playback, music": () => {
            playing(PlaybackPhase.Music)
            return { root: window.contentItem, fixed: ["pauseButton", "stopButton"] }
        },
        "playback, paused": () => {
            playing(PlaybackPhase.Music)
            PlaybackDriver.publish(PlaybackPhase.Music, 5000000, 60000000, 2, 7, false)
            return { root: window.contentItem, fixed: ["pauseButton", "stopButton"] }
        },
        "completion": () => {
            playing(PlaybackPhase.Music)
            PlaybackDriver.publish(PlaybackPhase.Complete, 60000000, 60000000, 7, 7, false)
            tryVerify(() => home().view === HomeScreen.Completion)
            return { root: window.contentItem, fixed: [] }
        },
        "formula selection": () => ({ root: formulaScreen(), fixed: [] }),
        "formula selection, no recordings": () => ({ root: push(() => home()._showFormulaPicker()), fixed: [] }),
        "journal": () => {
            seedJournal()
            return { root: push(() => home()._showJournal()), fixed: [] }
        },
        "journal, empty": () => ({ root: push(() => home()._showJournal()), fixed: [] }),
        "about": () => ({ root: push(() => home()._push("AboutScreen.qml")), fixed: [] }),
        "sound sheet": () => {
            mouseClick(findChild(home(), "soundButton"))
            return { root: popupItem(opened(home(), "soundSheet")), fixed: [] }
        },
        "duration sheet": () => {
            home()._showDurationPicker()
            return { root: popupItem(opened(home(), "durationSheet")), fixed: [] }
        },
        "repetitions sheet": () => {
            home()._showRepetitionsPicker()
            return { root: popupItem(opened(home(), "repetitionsSheet")), fixed: [] }
        },
        "repetitions wheel": () => {
            home()._showRepetitionsPicker()
            opened(home(), "repetitionsSheet").customWanted()
            return { root: popupItem(opened(home(), "customRepetitionsPicker")), fixed: [] }
        },
        "shortcuts sheet": () => {
            window.requestActivate()
            tryVerify(() => window.active)
            KeyDriver.click(Qt.Key_F1)
            return { root: popupItem(opened(window, "shortcutsSheet")), fixed: [] }
        },
        "close session dialog": () => {
            playing(PlaybackPhase.Music)
            window.close()
            return { root: popupItem(opened(window, "closeSessionDialog")), fixed: [] }
        },
        "recording sheet": () => ({ root: popupItem(recordingSheet()), fixed: [] }),
        "recording sheet, take": () => {
            const sheet = recordingSheet()
            RecordingSessionNotifier.start()
            RecordingRig.advance(3000)
            tryCompare(sheet, "view", "recorder")
            return { root: popupItem(sheet), fixed: [] }
        },
        "recording sheet, naming": () => {
            const sheet = recordingSheet()
            RecordingSessionNotifier.start()
            RecordingRig.advance(3000)
            RecordingSessionNotifier.stop()
            tryCompare(sheet, "view", "naming")
            return { root: popupItem(sheet), fixed: [] }
        },
        "rename dialog": () => {
            const screen = formulaScreen()
            const dialog = findChild(screen, "renameDialog")
            dialog.openFor(RecordingsNotifier.recordings[0].id, RecordingsNotifier.recordings[0].name)
            return { root: popupItem(opened(screen, "renameDialog")), fixed: [] }
        },
        "delete recording dialog": () => {
            const screen = formulaScreen()
            const dialog = findChild(screen, "deleteDialog")
            dialog.openFor(RecordingsNotifier.recordings[0].id, RecordingsNotifier.recordings[0].name)
            return { root: popupItem(opened(screen, "deleteDialog")), fixed: [] }
        },
        "journal delete dialog": () => {
            seedJournal()
            const screen = push(() => home()._showJournal())
            findChild(screen, "deleteEntryDialog").openFor(1, "16 decembrie 2026, 15:02, Autobinecuvântare, 3 din 7 repetări, 4 min, oprită")
            return { root: popupItem(opened(screen, "deleteEntryDialog")), fixed: [] }
        },
        "journal clear dialog": () => {
            seedJournal()
            const screen = push(() => home()._showJournal())
            findChild(screen, "clearJournalDialog").open()
            return { root: popupItem(opened(screen, "clearJournalDialog")), fixed: [] }
        }
    })

    function test_screen_data() {
        const rows = []
        for (const screen of Object.keys(screens)) {
            for (const size of sizes)
                rows.push({ tag: screen + " at " + size[0] + "×" + size[1], screen: screen, w: size[0], h: size[1] })
        }
        return rows
    }

    function test_screen(data) {
        window = appWindow.createObject(testCase, { width: data.w, height: data.h })
        verify(window)
        verify(window.minimumWidth <= data.w && window.minimumHeight <= data.h,
               "minimum " + window.minimumWidth + "×" + window.minimumHeight)
        window.show()
        tryVerify(() => window.visible)
        tryCompare(window, "width", data.w)
        tryCompare(window, "height", data.h)
        waitForRendering(window.contentItem)

        const shown = screens[data.screen]()
        for (const name of shown.fixed)
            verify(L.fixedOnScreen(window, findChild(shown.root, name)), name + " on screen without scrolling")

        // Scroll bars fade in and sheets slide up: what stays after them counts.
        let found = []
        for (let attempt = 0; attempt < 30; ++attempt) {
            found = L.problems(window, shown.root, ["formulaScroller"])
            if (found.length === 0)
                break
            wait(100)
        }
        verify(found.length === 0, "\n" + found.join("\n"))
    }
}
