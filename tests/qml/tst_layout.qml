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
        // What scrolls passes below the corner buttons, never under them.
        "home, scrolled to its end": () => {
            const scroller = findChild(home(), "idleScroller")
            scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
            return { root: window.contentItem, fixed: ["playButton"] }
        },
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
        "recording menu": () => {
            const screen = formulaScreen()
            const tile = H.findAll(screen, "recordingTile")[0]
            const list = findChild(screen, "formulaList")
            list.contentY = Math.max(0, Math.min(tile.mapToItem(list.contentItem, 0, 0).y,
                                                 list.contentHeight - list.height))
            waitForRendering(screen)
            mouseClick(findChild(tile, "recordingMenuButton"))
            return { root: popupItem(opened(tile, "recordingMenu")), fixed: [] }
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

    function showWindow(w, h) {
        window = appWindow.createObject(testCase, { width: w, height: h })
        verify(window)
        window.show()
        tryCompare(window, "width", w)
        tryCompare(window, "height", h)
        waitForRendering(window.contentItem)
    }

    // On a desktop's window every page keeps its content in the column of
    // the middle that home uses; the journal's scroll bar runs along the
    // window's edge, as the other pages' do.
    function test_desktopColumn_data() {
        return [
            { tag: "home", open: () => home(), view: "idleScroller" },
            { tag: "journal", open: () => { seedJournal(); return push(() => home()._showJournal()) },
              view: "journalList" },
            { tag: "about", open: () => push(() => home()._push("AboutScreen.qml")), view: "aboutText" },
            { tag: "formula selection", open: () => formulaScreen(), view: "formulaList" },
        ]
    }

    function test_desktopColumn(data) {
        showWindow(1280, 800)
        const view = findChild(data.open(), data.view)
        verify(view, data.view)
        const column = { x: (window.width - 600) / 2, y: -1e6, width: 600, height: 2e6 }
        const found = L.collect(view)
        const outside = found.texts.concat(found.targets)
            .map((e) => ({ item: e.item, rect: e.item.mapToItem(null, 0, 0, e.item.width, e.item.height) }))
            .filter((e) => !L.contains(column, e.rect))
            .map((e) => L.describe(e.item) + " " + L.fmt(e.rect))
        verify(found.texts.length > 0, "texts in " + data.view)
        verify(outside.length === 0, "outside the middle column " + L.fmt(column) + ":\n" + outside.join("\n"))
        const bars = Array.from(view.parent.children).concat(Array.from(view.children))
            .filter((c) => L.isScrollBar(c) && c.orientation === Qt.Vertical)
        compare(bars.length, 1, "one vertical scroll bar")
        const bar = bars[0].mapToItem(null, 0, 0, bars[0].width, bars[0].height)
        verify(Math.abs(bar.x + bar.width - window.width) <= 1, "scroll bar at the window's edge: " + L.fmt(bar))
    }

    // The two streak cards side by side are equally tall, and the three
    // totals put their figures under their labels all alike or not at all.
    function test_journalCards_data() {
        return sizes.concat([[1280, 800]]).map((s) => ({ tag: s[0] + "×" + s[1], w: s[0], h: s[1] }))
    }

    function test_journalCards(data) {
        showWindow(data.w, data.h)
        seedJournal()
        const journal = push(() => home()._showJournal())
        const current = findChild(journal, "currentStreak"), longest = findChild(journal, "longestStreak")
        compare(current.height, longest.height)
        verify(current.height >= Math.max(current.implicitHeight, longest.implicitHeight))
        const lines = ["weekTotals", "monthTotals", "allTimeTotals"].map((name) => findChild(journal, name))
        const stacked = lines.map((line) => line.stacked)
        verify(stacked.every((s) => s === stacked[0]), "stacked alike: " + JSON.stringify(stacked))
        const found = L.problems(window, journal, [])
        verify(found.length === 0, "\n" + found.join("\n"))
    }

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
