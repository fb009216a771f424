import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import "helpers.js" as H

TestCase {
    id: testCase
    name: "Pickers"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 420
    height: 820

    readonly property real second: 1000000

    Component {
        id: durationPicker
        DurationPickerContent { width: 372 }
    }

    Component {
        id: repetitionsPicker
        RepetitionsPickerContent { width: 372 }
    }

    Component {
        id: customPicker
        CustomRepetitionsPicker {}
    }

    Component {
        id: sheet
        ZenBottomSheet {
            title: "Repetări"
            property alias filler: filler
            Rectangle { id: filler; width: parent.width; height: 100; color: "transparent" }
        }
    }

    Component {
        id: soundSheet
        SoundSheet {}
    }

    SignalSpy { id: spy }

    function cleanup() {
        spy.target = null
        spy.clear()
    }

    function watch(target, signalName) {
        spy.target = null
        spy.signalName = signalName
        spy.target = target
        spy.clear()
    }

    function reported() {
        return Array.from(spy.signalArguments, (args) => args[0])
    }

    function chips(picker) {
        return H.findAll(picker, "durationChip")
    }

    function test_durationChipsMarkTheSelectedPreset_data() {
        return [
            { tag: "45 s", seconds: 45, selected: "45 s" },
            { tag: "90 s", seconds: 90, selected: "1 min 30 s" },
            { tag: "not a preset", seconds: 75, selected: "" },
        ]
    }

    function test_durationChipsMarkTheSelectedPreset(data) {
        const picker = createTemporaryObject(durationPicker, testCase, { selectedDurationUs: data.seconds * second })
        compare(chips(picker).map((c) => c.Accessible.name), ["45 s", "1 min", "1 min 30 s", "2 min", "3 min"])
        compare(chips(picker).filter((c) => c.Accessible.checked).map((c) => c.Accessible.name),
                data.selected ? [data.selected] : [])
        verify(chips(picker).every((c) => c.Accessible.role === Accessible.RadioButton))
        // One Tab stop: the selected chip, or the first without one.
        compare(chips(picker).filter((c) => c.activeFocusOnTab).map((c) => c.Accessible.name),
                [data.selected || "45 s"])
    }

    // The focus mark shows on the chosen chip too, whose fill is the mark's own
    // accent: a ring of the page's colour runs inside the accent ring.
    function test_focusMarkShowsOnTheChosenChip() {
        const picker = createTemporaryObject(durationPicker, testCase, { selectedDurationUs: 60 * second })
        tryVerify(() => picker.implicitHeight > 0)
        const chip = chips(picker).find((c) => c.isSelected)
        const distance = (a, b) => Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b))
        const middle = Math.floor(chip.height / 2)
        let image = grabImage(chip)
        verify(distance(image.pixel(3, middle), Theme.zen.accent) < 0.02, "unfocused, the fill reaches the edge")
        chip.forceActiveFocus(Qt.TabFocusReason)
        waitForRendering(chip)
        image = grabImage(chip)
        verify(distance(image.pixel(0, middle), Theme.zen.accent) < 0.02, "the accent ring")
        verify(distance(image.pixel(3, middle), Theme.zen.background) < 0.02, "the ring inside it")
        verify(distance(Theme.zen.background, Theme.zen.accent) > 0.3)
    }

    function test_everyChipReportsItsDuration() {
        const picker = createTemporaryObject(durationPicker, testCase, { selectedDurationUs: 60 * second })
        tryVerify(() => picker.implicitHeight > 0) // laid out
        watch(picker, "selected")
        const all = chips(picker)
        for (const chip of all)
            mouseClick(chip)
        compare(spy.count, 5)
        compare(reported().map((d) => d / second), [45, 60, 90, 120, 180])
    }

    function test_chipsWrapInsideANarrowWidth() {
        const picker = createTemporaryObject(durationPicker, testCase, { width: 200 })
        tryVerify(() => picker.implicitHeight > 48)
        const rows = new Set()
        for (const chip of chips(picker)) {
            verify(chip.x >= 0 && chip.x + chip.width <= picker.width, chip.Accessible.name)
            verify(chip.height >= 48)
            rows.add(chip.y)
        }
        verify(rows.size > 1)
        verify(picker.implicitHeight >= Math.max(...rows) + 48)
    }

    function test_repetitionCells() {
        const picker = createTemporaryObject(repetitionsPicker, testCase, { currentValue: 7 })
        waitForRendering(picker)
        const cells = H.findAll(picker, "repetitionCell")
        compare(cells.map((c) => c.Accessible.name), ["1", "2", "3", "5", "7", "9", "21", "49"])
        compare(cells.filter((c) => c.Accessible.checked).map((c) => c.Accessible.name), ["7"])
        // The arrows walk the counts, then "Altă valoare...", without choosing.
        watch(picker, "selected")
        cells[4].forceActiveFocus()
        keyClick(Qt.Key_Right)
        verify(cells[5].activeFocus)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Left)
        verify(cells[3].activeFocus)
        cells[7].forceActiveFocus()
        keyClick(Qt.Key_Down)
        verify(findChild(picker, "customRepetitions").activeFocus)
        compare(spy.count, 0)
        // Four to a row, each 1.3 times as wide as high.
        compare(cells.slice(0, 4).map((c) => c.y), [0, 0, 0, 0])
        verify(cells[4].y > cells[3].y)
        compare(cells[4].x, cells[0].x)
        for (const cell of cells)
            fuzzyCompare(cell.width, 1.3 * cell.height, 0.01)
        watch(picker, "selected")
        mouseClick(cells[4])
        mouseClick(cells[7])
        compare(reported(), [7, 49])
    }

    function test_customButtonTellsANonPresetValue_data() {
        return [
            { tag: "preset", value: 21, name: "Altă valoare...", highlighted: 1 },
            { tag: "custom", value: 4, name: "Altă valoare...: 4", highlighted: 0 },
        ]
    }

    function test_customButtonTellsANonPresetValue(data) {
        const picker = createTemporaryObject(repetitionsPicker, testCase, { currentValue: data.value })
        const custom = findChild(picker, "customRepetitions")
        compare(custom.Accessible.name, data.name)
        compare(custom.Accessible.checked, data.highlighted === 0)
        compare(H.findAll(picker, "repetitionCell").filter((c) => c.isSelected).length, data.highlighted)
        watch(picker, "customTap")
        mouseClick(custom)
        compare(spy.count, 1)
    }

    function openCustom(value) {
        const dialog = createTemporaryObject(customPicker, testCase)
        watch(dialog, "confirmed")
        dialog.openWith(value)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function test_wheelStartsOnTheCurrentValue_data() {
        return [
            { tag: "first", value: 1 },
            { tag: "custom", value: 4 },
            { tag: "last", value: 49 },
        ]
    }

    function test_wheelStartsOnTheCurrentValue(data) {
        const dialog = openCustom(data.value)
        const wheel = findChild(dialog.contentItem, "repetitionsWheel")
        compare(wheel.count, 49)
        compare(wheel.wrap, false)
        compare(wheel.height, 200)
        compare(wheel.currentIndex, data.value - 1)
        const spin = findChild(dialog, "repetitionsSpinBox")
        compare(spin.Accessible.role, Accessible.SpinBox)
        compare(spin.Accessible.name, "Repetări")
        compare([spin.minimumValue, spin.value, spin.maximumValue], [1, data.value, 49])
        compare(dialog.title, "Alege alt număr de repetări")
        compare(dialog.header.text, "Alege alt număr de repetări")
        compare(dialog.header.Accessible.role, Accessible.Heading)
        // Confirming without turning the wheel gives back the value it opened with.
        const confirm = findChild(dialog.footer, "confirmButton")
        compare(confirm.Accessible.name, "Confirmă selecția")
        mouseClick(confirm)
        compare(reported(), [data.value])
        tryCompare(dialog, "visible", false)
    }

    function test_turningTheWheelChangesTheChoice() {
        const dialog = openCustom(4)
        const wheel = findChild(dialog.contentItem, "repetitionsWheel")
        wheel.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        tryCompare(dialog, "choice", 6)
        // The value a screen reader reads follows the wheel, and one it writes turns it.
        const spin = findChild(dialog, "repetitionsSpinBox")
        compare(spin.value, 6)
        spin.value = 9
        tryCompare(wheel, "currentIndex", 8)
        compare(dialog.choice, 9)
        spin.Accessible.increaseAction()
        compare(dialog.choice, 10)
        findChild(dialog.footer, "confirmButton").Accessible.pressAction()
        compare(reported(), [10])
    }

    // The wheel holds the focus as it opens; Enter takes the count shown, as "Confirmă" does.
    function test_enterConfirmsTheWheel_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Enter", key: Qt.Key_Enter },
        ]
    }

    function test_enterConfirmsTheWheel(data) {
        const dialog = openCustom(4)
        const wheel = findChild(dialog.contentItem, "repetitionsWheel")
        tryVerify(() => wheel.activeFocus)
        keyClick(Qt.Key_Down)
        tryCompare(dialog, "choice", 5)
        keyClick(data.key)
        compare(reported(), [5])
        tryCompare(dialog, "visible", false)
    }

    function test_cancelGivesNothing_data() {
        return [
            { tag: "Anulează" },
            { tag: "Escape" },
            { tag: "tap outside" },
        ]
    }

    function test_cancelGivesNothing(data) {
        const dialog = openCustom(9)
        if (data.tag === "Anulează") {
            const cancel = findChild(dialog.footer, "cancelButton")
            compare(cancel.Accessible.name, "Anulează")
            mouseClick(cancel)
        } else if (data.tag === "Escape") {
            keyClick(Qt.Key_Escape)
        } else {
            mouseClick(testCase, 5, 5)
        }
        tryCompare(dialog, "visible", false)
        compare(spy.count, 0)
    }

    function test_dialogStaysOpenOnATapInsideIt() {
        const dialog = openCustom(9)
        // The dialog's own item covers the window, with the card drawn in the middle.
        const layer = dialog.contentItem.parent
        compare([layer.width, layer.height], [testCase.width, testCase.height])
        mouseClick(dialog.header)
        verify(dialog.opened)
        compare(spy.count, 0)
    }

    function openSheet() {
        const s = createTemporaryObject(sheet, testCase)
        watch(s, "closed")
        s.open()
        tryCompare(s, "opened", true)
        return s
    }

    function surface(s) {
        return findChild(s.contentItem, "sheetSurface")
    }

    // A finger's drag, not a flick: a few steps 30 ms apart.
    function slowDrag(item, x, y, dy) {
        mousePress(item, x, y)
        for (let i = 1; i <= 5; ++i)
            mouseMove(item, x, y + dy * i / 5, 30)
        mouseRelease(item, x, y + dy, Qt.LeftButton, Qt.NoModifier, 30)
    }

    function test_sheetFrame() {
        const s = openSheet()
        // The sheet's own item is the dialog a screen reader meets, titled as the
        // sheet, and covers the window: positions inside it are window positions.
        const layer = s.contentItem.parent
        compare(layer.title, "Repetări")
        const corner = layer.mapToItem(null, 0, 0)
        compare([corner.x, corner.y, layer.width, layer.height], [0, 0, testCase.width, testCase.height])
        compare(findChild(s.contentItem, "sheetTitle").text, "Repetări")
        verify(findChild(s.contentItem, "dragHandle").Accessible.ignored)
        // Drawn at the bottom, as high as its content; nothing to scroll.
        const drawn = surface(s)
        verify(drawn.height < testCase.height / 2)
        compare(drawn.mapToItem(null, 0, drawn.height).y, testCase.height)
        verify(!findChild(s.contentItem, "sheetFlickable").interactive)
    }

    // A sheet whose content fits shows no scroll bar, not even for a moment as it opens.
    function test_fittingSheetNeverShowsItsScrollBar() {
        const s = createTemporaryObject(soundSheet, testCase)
        const bar = findChild(s.contentItem, "sheetFlickable").ScrollBar.vertical
        let shown = bar.policy === ScrollBar.AlwaysOn
        bar.policyChanged.connect(() => shown = shown || bar.policy === ScrollBar.AlwaysOn)
        s.open()
        tryCompare(s, "opened", true)
        waitForRendering(s.contentItem)
        verify(!shown)
    }

    function test_sheetClosesWithoutAValue_data() {
        return [
            { tag: "tap outside" },
            { tag: "Escape" },
            { tag: "drag down" },
        ]
    }

    function test_sheetClosesWithoutAValue(data) {
        const s = openSheet()
        if (data.tag === "Escape")
            keyClick(Qt.Key_Escape)
        else if (data.tag === "drag down")
            mouseDrag(surface(s), s.width / 2, 10, 0, surface(s).height)
        else
            mouseClick(testCase, testCase.width / 2, 10)
        tryCompare(spy, "count", 1)
        verify(!s.visible)
    }

    function test_sheetStaysOpen_data() {
        return [
            { tag: "tap on its title" },
            { tag: "short drag down" },
            { tag: "not dismissible, tap outside", fixed: true },
            { tag: "not dismissible, Escape", fixed: true },
            { tag: "not dismissible, drag down", fixed: true },
        ]
    }

    function test_sheetStaysOpen(data) {
        const s = openSheet()
        s.dismissible = !data.fixed
        const drawn = surface(s)
        waitForRendering(drawn)
        const top = drawn.mapToItem(null, 0, 0).y
        if (data.tag.endsWith("title"))
            mouseClick(findChild(s.contentItem, "sheetTitle"))
        else if (data.tag.endsWith("tap outside"))
            mouseClick(testCase, testCase.width / 2, 10)
        else if (data.tag.endsWith("Escape"))
            keyClick(Qt.Key_Escape)
        else
            slowDrag(drawn, s.width / 2, 10, data.fixed ? drawn.height : 20)
        // A short slow pull settles back into place.
        tryCompare(s, "_pulled", 0)
        verify(s.opened)
        compare(spy.count, 0)
        compare(drawn.mapToItem(null, 0, 0).y, top)
    }

    function test_tallSheetScrolls() {
        const s = openSheet()
        s.filler.height = 2000
        const drawn = surface(s)
        tryCompare(drawn, "height", testCase.height)
        const flick = findChild(s.contentItem, "sheetFlickable")
        verify(flick.interactive)
        verify(flick.contentHeight > flick.height)
        // A drag up in the content scrolls it, and the sheet stays.
        mouseDrag(flick, flick.width / 2, flick.height - 10, 0, -flick.height / 2)
        tryVerify(() => flick.contentY > 0)
        verify(s.opened)
        compare(drawn.mapToItem(null, 0, 0).y, 0)
    }
}
