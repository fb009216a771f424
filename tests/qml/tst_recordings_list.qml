import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "RecordingsList"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: tileComponent
        RecordingListTile {
            width: 300
            recording: ({ id: "recording_1", name: "Rugăciune", durationUs: 0 })
        }
    }

    Component {
        id: app
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: Item {}
        }
    }

    Component {
        id: formulaScreen
        FormulaSelectionScreen {}
    }

    SignalSpy {
        id: libraryChanges
        target: RecordingsNotifier
        signalName: "stateChanged"
    }

    property StackView stack: null
    property var screen: null

    function openScreen() {
        stack = createTemporaryObject(app, testCase)
        screen = stack.push(formulaScreen, {}, StackView.Immediate)
        waitForRendering(stack)
        return screen
    }

    function cleanup() {
        H.clearRecordings(RecordingsNotifier)
        H.resetConfig(SessionConfigNotifier)
        libraryChanges.clear()
    }

    function tiles() {
        return H.findAll(screen, "recordingTile")
    }

    // The recordings sit below the formulas: scroll the row into the window first.
    function reveal(item) {
        const list = findChild(screen, "formulaList")
        if (!list)
            return
        list.contentY = Math.min(item.mapToItem(list.contentItem, 0, 0).y, list.contentHeight - list.height)
        waitForRendering(list)
    }

    function openMenuEntry(tile, entryName) {
        reveal(tile)
        mouseClick(findChild(tile, "recordingMenuButton"))
        const menu = findChild(tile, "recordingMenu")
        tryVerify(() => menu.opened)
        const entry = findChild(menu.contentItem, entryName) || menu.itemAt(entryName === "renameEntry" ? 0 : 1)
        mouseClick(entry)
        tryVerify(() => !menu.visible)
    }

    function test_tileLabels_data() {
        return [
            { tag: "61 s", us: 61000000, selected: false, shown: "1 min 1 s", label: "Rugăciune, 1 min 1 s" },
            { tag: "5 s selected", us: 5000000, selected: true, shown: "5 s", label: "Rugăciune, 5 s" },
            { tag: "0.9 s", us: 900000, selected: false, shown: "0 s", label: "Rugăciune, 0 s" },
        ]
    }

    function test_tileLabels(data) {
        const tile = createTemporaryObject(tileComponent, testCase, {
            recording: { id: "recording_1", name: "Rugăciune", durationUs: data.us },
            isSelected: data.selected,
        })
        compare(findChild(tile, "recordingDuration").text, data.shown)
        const row = findChild(tile, "recordingRow")
        compare(row.Accessible.name, data.label)
        compare(row.Accessible.role, Accessible.RadioButton)
        compare(row.Accessible.checked, data.selected)
        compare(findChild(tile, "radioDot").visible, data.selected)
    }

    function test_longNameIsElidedButLabelledInFull() {
        const name = "x".repeat(50)
        const tile = createTemporaryObject(tileComponent, testCase, {
            recording: { id: "recording_1", name: name, durationUs: 5000000 },
        })
        const text = findChild(tile, "recordingName")
        verify(text.truncated)
        compare(findChild(tile, "recordingRow").Accessible.name, name + ", 5 s")
    }

    function test_tileReportsEachChoiceOnce_data() {
        return [
            { tag: "row", entry: "", taps: 1, renames: 0, deletes: 0 },
            { tag: "rename", entry: "renameEntry", taps: 0, renames: 1, deletes: 0 },
            { tag: "delete", entry: "deleteEntry", taps: 0, renames: 0, deletes: 1 },
        ]
    }

    function test_tileReportsEachChoiceOnce(data) {
        const tile = createTemporaryObject(tileComponent, testCase)
        const counts = { taps: 0, renames: 0, deletes: 0 }
        tile.tap.connect(() => counts.taps++)
        tile.renameRequested.connect(() => counts.renames++)
        tile.deleteRequested.connect(() => counts.deletes++)
        waitForRendering(tile)
        if (data.entry)
            openMenuEntry(tile, data.entry)
        else
            mouseClick(tile, 60, tile.height / 2)
        compare(counts, { taps: data.taps, renames: data.renames, deletes: data.deletes })
    }

    function test_sectionByCount_data() {
        return [
            { tag: "empty", count: 0, emptyText: true, newButton: true },
            { tag: "three", count: 3, emptyText: false, newButton: true },
            { tag: "full", count: 10, emptyText: false, newButton: false },
        ]
    }

    function test_sectionByCount(data) {
        H.addRecordings(RecordingsNotifier, RecordingRig, data.count)
        openScreen()
        const empty = findChild(screen, "noRecordingsText")
        compare(empty.visible, data.emptyText)
        compare(empty.text, "Nicio înregistrare. Apasă „+ Nou” pentru a înregistra o formulă.")
        const button = findChild(screen, "newRecordingButton")
        compare(button.visible, data.newButton)
        compare(button.Accessible.name, "+ Nou")
        compare(tiles().map((t) => t.recording.name),
                Array.from({ length: data.count }, (_, i) => "Înregistrare " + (i + 1)))
        if (data.count === 10) {
            RecordingsNotifier.deleteRecording(tiles()[4].recording.id)
            verify(button.visible)
        }
    }

    function test_tappingARecordingSelectsItAndCloses() {
        const added = H.addRecordings(RecordingsNotifier, RecordingRig, 2)
        openScreen()
        compare(tiles().filter((t) => t.isSelected).length, 0)
        reveal(tiles()[1])
        mouseClick(tiles()[1], 60, tiles()[1].height / 2)
        compare(SessionConfigNotifier.state.formulaId, added[1].id)
        tryCompare(stack, "depth", 1)
    }

    function test_rename_data() {
        return [
            { tag: "trimmed", typed: "  Rugăciune de seară  ", expected: "Rugăciune de seară", changes: 1 },
            { tag: "exactly 50", typed: "a".repeat(50), expected: "a".repeat(50), changes: 1 },
            { tag: "51st refused", typed: "b".repeat(51), expected: "b".repeat(50), changes: 1 },
            { tag: "unchanged", typed: "Înregistrare 1", expected: "Înregistrare 1", changes: 0 },
            { tag: "empty", typed: "", expected: "Înregistrare 1", changes: 0 },
            { tag: "spaces", typed: "   ", expected: "Înregistrare 1", changes: 0 },
            { tag: "cancelled", typed: "Alt nume", cancel: true, expected: "Înregistrare 1", changes: 0 },
            { tag: "submitted by Enter", typed: "Prin Enter", enter: true, expected: "Prin Enter", changes: 1 },
        ]
    }

    function test_rename(data) {
        const added = H.addRecordings(RecordingsNotifier, RecordingRig, 1)
        SessionConfigNotifier.updateFormula(added[0].id)
        openScreen()
        libraryChanges.clear()
        openMenuEntry(tiles()[0], "renameEntry")
        const dialog = findChild(screen, "renameDialog")
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Redenumește")
        const field = findChild(dialog.contentItem, "nameField")
        compare(field.text, "Înregistrare 1")
        compare(field.placeholderText, "Numele înregistrării")
        tryVerify(() => field.activeFocus)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        // Test keys are ASCII only; other letters come in as composed input does.
        for (const c of data.typed) {
            if (c.charCodeAt(0) < 128)
                keyClick(c)
            else
                field.insert(field.cursorPosition, c)
        }
        if (data.enter)
            keyClick(Qt.Key_Return)
        else
            mouseClick(findChild(dialog.footer, data.cancel ? "cancelButton" : "confirmButton"))
        tryVerify(() => !dialog.visible)
        compare(libraryChanges.count, data.changes)
        compare(RecordingsNotifier.recordings[0].name, data.expected)
        // The id stays, so the selection does too.
        compare(tiles()[0].isSelected, true)
    }

    function test_delete_data() {
        return [
            { tag: "selected one", selectIndex: 0, close: "confirm", left: ["Înregistrare 2"], formula: "" },
            { tag: "another one", selectIndex: 1, close: "confirm", left: ["Înregistrare 2"], formula: 1 },
            { tag: "cancelled", selectIndex: 0, close: "cancel", left: ["Înregistrare 1", "Înregistrare 2"], formula: 0 },
            { tag: "Escape", selectIndex: 0, close: "escape", left: ["Înregistrare 1", "Înregistrare 2"], formula: 0 },
        ]
    }

    function test_delete(data) {
        const added = H.addRecordings(RecordingsNotifier, RecordingRig, 2)
        SessionConfigNotifier.updateFormula(added[data.selectIndex].id)
        openScreen()
        openMenuEntry(tiles()[0], "deleteEntry")
        const dialog = findChild(screen, "deleteDialog")
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Ștergi înregistrarea?")
        compare(findChild(dialog.contentItem.parent, "dialogText").text,
                "Înregistrarea „Înregistrare 1” va fi ștearsă. Această acțiune nu poate fi anulată.")
        if (data.close === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(findChild(dialog.footer, data.close === "confirm" ? "confirmButton" : "cancelButton"))
        tryVerify(() => !dialog.visible)
        compare(tiles().map((t) => t.recording.name), data.left)
        // The focus goes back to the options button, or to the first row once that is gone.
        const focusTarget = data.close === "confirm" ? findChild(screen, "musicOnlyOption")
                                                     : findChild(tiles()[0], "recordingMenuButton")
        tryVerify(() => focusTarget.activeFocus)
        verify(screen.Window.activeFocusItem === focusTarget)
        compare(SessionConfigNotifier.state.formulaId, data.formula === "" ? "" : added[data.formula].id)
        compare(findChild(screen, "musicOnlyOption").selected, data.formula === "")
        compare(stack.depth, 2)
    }

    function test_newRecordingIsListedUnselected_data() {
        return [
            { tag: "saved", save: true, names: ["Înregistrare 1", "Înregistrare 2"] },
            { tag: "cancelled", save: false, names: ["Înregistrare 1"] },
        ]
    }

    function test_newRecordingIsListedUnselected(data) {
        const first = H.addRecordings(RecordingsNotifier, RecordingRig, 1)[0]
        SessionConfigNotifier.updateFormula(first.id)
        openScreen()
        reveal(findChild(screen, "newRecordingButton"))
        mouseClick(findChild(screen, "newRecordingButton"))
        const dialog = findChild(screen, "recordingDialog")
        verify(dialog)
        tryVerify(() => dialog.opened)
        findChild(dialog.contentItem, "startButton").Accessible.pressAction()
        tryCompare(dialog, "view", "recorder")
        RecordingRig.advance(2000)
        findChild(dialog.contentItem, "stopButton").Accessible.pressAction()
        tryCompare(dialog, "view", "naming")
        findChild(dialog.contentItem, data.save ? "saveButton" : "namingCancelButton").Accessible.pressAction()
        tryVerify(() => !findChild(screen, "recordingDialog"))
        compare(tiles().map((t) => t.recording.name), data.names)
        compare(tiles().filter((t) => t.isSelected).map((t) => t.recording.id), [first.id])
        compare(stack.depth, 2)
    }

    // A sheet made for one opening goes with the page that made it when the
    // page goes first (popped, or the window closed), quietly.
    function test_sheetGoesWithItsPage_data() {
        return [
            { tag: "open", closeFirst: false },
            { tag: "closing", closeFirst: true },
        ]
    }

    function test_sheetGoesWithItsPage(data) {
        failOnWarning(/TypeError/)
        openScreen()
        screen._showRecordingDialog()
        const dialog = findChild(screen, "recordingDialog")
        tryVerify(() => dialog.opened)
        if (data.closeFirst)
            findChild(dialog.contentItem, "cancelButton").Accessible.pressAction()
        stack.pop(StackView.Immediate)
        stack.destroy()
        tryVerify(() => !findChild(testCase, "recordingDialog"))
        EventLoop.settle()
    }
}
