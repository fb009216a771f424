import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "HomeScreen"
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
        // Positioners lay out before the first frame: click only once it is drawn.
        waitForRendering(stack)
    }

    function cleanup() {
        H.resetConfig(SessionConfigNotifier)
    }

    function item(name) {
        const found = findChild(home, name)
        verify(found, name)
        return found
    }

    function switchRow(label) {
        return H.findAll(item("switches"), "toggleRow").find((r) => r.Accessible.name === label)
    }

    function openSheet(tileName, sheetName) {
        mouseClick(item(tileName))
        const sheet = item(sheetName)
        tryCompare(sheet, "opened", true)
        return sheet
    }

    // Runs first, before any other test has touched the configuration.
    function test_0_freshInstallDefaults() {
        compare(findChild(item("timeDisplay"), "durationText").text, "1 min")
        compare(item("repetitionsTile").value, "1×")
        compare(item("formulaTile").value, "+")
        verify(Qt.colorEqual(findChild(item("formulaTile"), "valueText").color, Theme.zen.textSecondary))
        compare(["Gong", "Muzică de fundal", "Formulă de mulțumire"].map((l) => switchRow(l).Accessible.checked),
                [false, true, false])
        compare(item("playButton").Accessible.name, "Pornește binecuvântarea")
    }

    function test_header() {
        const header = item("header")
        compare(header.text, "VESTRANA")
        compare(header.Accessible.role, Accessible.Heading)
        compare(header.Accessible.name, "Vestrana")
        compare(header.role, ZenText.LargeTitle)
    }

    function test_tileLabels() {
        compare(item("repetitionsTile").Accessible.name, "REPETĂRI: 1×. Apasă pentru a schimba.")
        compare(item("formulaTile").Accessible.name, "FORMULĂ SPECIALĂ: +. Apasă pentru a schimba.")
        compare(item("timeDisplay").Accessible.name, "Durata curentă: 1 min. Apasă pentru a schimba.")
    }

    function test_formulaTileShowsTheChosenFormula() {
        SessionConfigNotifier.updateFormula("formula5")
        const tile = item("formulaTile")
        compare(tile.value, "Comuniune cu\nBrahman")
        verify(Qt.colorEqual(findChild(tile, "valueText").color, Theme.zen.accent))
        SessionConfigNotifier.toggleGender()
        compare(tile.value, "Comuniune cu\nMaha Shakti")
    }

    function test_switchRowsToggleTheConfiguration_data() {
        return [
            { tag: "Gong", field: "bellEnabled" },
            { tag: "Muzică de fundal", field: "silentModeEnabled" },
            { tag: "Formulă de mulțumire", field: "thanksgivingFormulaEnabled" },
        ]
    }

    function test_switchRowsToggleTheConfiguration(data) {
        const before = SessionConfigNotifier.state[data.field]
        const row = switchRow(data.tag)
        const shown = row.Accessible.checked
        mouseClick(row)
        compare(SessionConfigNotifier.state[data.field], !before)
        compare(switchRow(data.tag).Accessible.checked, !shown)
        mouseClick(row)
        compare(SessionConfigNotifier.state[data.field], before)
    }

    function test_durationChipUpdatesTheConfiguration() {
        const sheet = openSheet("timeDisplay", "durationSheet")
        compare(sheet.title, "Alege durata")
        const chip = H.findAll(sheet.contentItem, "durationChip").find((c) => c.Accessible.name === "2 min")
        mouseClick(chip)
        compare(SessionConfigNotifier.state.cycleDurationUs, 120 * 1000000)
        tryCompare(sheet, "visible", false)
        compare(findChild(item("timeDisplay"), "durationText").text, "2 min")
    }

    function test_repetitionCellUpdatesTheConfiguration() {
        const sheet = openSheet("repetitionsTile", "repetitionsSheet")
        compare(sheet.title, "Alege repetările")
        const cells = H.findAll(sheet.contentItem, "repetitionCell")
        compare(cells[0].Accessible.name, "1")
        verify(cells[0].Accessible.checked)
        mouseClick(cells.find((c) => c.Accessible.name === "7"))
        compare(SessionConfigNotifier.state.repetitions, 7)
        tryCompare(sheet, "visible", false)
        compare(item("repetitionsTile").value, "7×")
    }

    function openCustomPicker() {
        const sheet = openSheet("repetitionsTile", "repetitionsSheet")
        mouseClick(findChild(sheet.contentItem, "customRepetitions"))
        const dialog = item("customRepetitionsPicker")
        // The sheet is gone before the wheel shows.
        tryCompare(dialog, "opened", true)
        verify(!sheet.visible)
        return dialog
    }

    function test_customValueUpdatesTheConfiguration() {
        SessionConfigNotifier.updateRepetitions(21)
        const dialog = openCustomPicker()
        const wheel = findChild(dialog.contentItem, "repetitionsWheel")
        compare(wheel.currentIndex, 20)
        wheel.currentIndex = 11
        mouseClick(findChild(dialog.footer, "confirmButton"))
        compare(SessionConfigNotifier.state.repetitions, 12)
        tryCompare(dialog, "visible", false)
        compare(item("repetitionsTile").value, "12×")
    }

    function test_cancelledCustomValueChangesNothing() {
        SessionConfigNotifier.updateRepetitions(4)
        const dialog = openCustomPicker()
        compare(findChild(dialog.contentItem, "repetitionsWheel").currentIndex, 3)
        findChild(dialog.contentItem, "repetitionsWheel").currentIndex = 30
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(SessionConfigNotifier.state.repetitions, 4)
        EventLoop.settle()
        verify(!item("repetitionsSheet").visible) // the sheet does not come back
    }

    function test_dismissedSheetChangesNothing() {
        const sheet = openSheet("repetitionsTile", "repetitionsSheet")
        mouseClick(testCase, testCase.width / 2, 20)
        tryCompare(sheet, "visible", false)
        compare(SessionConfigNotifier.state.repetitions, 1)
        const wheel = findChild(home, "customRepetitionsPicker")
        verify(!wheel || !wheel.visible, "the wheel stays closed")
    }

    // Start-up makes none of the sheets; the first opening makes one and the
    // next openings find that same one.
    function test_sheetsAreMadeOnFirstOpeningAndKept_data() {
        return [
            { tag: "duration", opener: "timeDisplay", sheet: "durationSheet" },
            { tag: "repetitions", opener: "repetitionsTile", sheet: "repetitionsSheet" },
            { tag: "sound", opener: "soundButton", sheet: "soundSheet" },
            { tag: "reminder", opener: "reminderButton", sheet: "reminderSheet" },
        ]
    }

    function test_sheetsAreMadeOnFirstOpeningAndKept(data) {
        compare(findChild(home, data.sheet), null)
        const open = () => {
            item(data.opener).forceActiveFocus()
            keyClick(Qt.Key_Return)
            const sheet = item(data.sheet)
            tryCompare(sheet, "opened", true)
            return sheet
        }
        const first = open()
        keyClick(Qt.Key_Escape)
        tryCompare(first, "visible", false)
        compare(open(), first)
    }

    // Closing a sheet or the wheel hands the focus back to the tile that opened
    // it, the wheel too although a sheet opened it.
    function test_focusReturnsToTheOpener_data() {
        return [
            { tag: "duration sheet", opener: "timeDisplay", sheet: "durationSheet", custom: false },
            { tag: "repetitions sheet", opener: "repetitionsTile", sheet: "repetitionsSheet", custom: false },
            { tag: "custom wheel", opener: "repetitionsTile", sheet: "repetitionsSheet", custom: true },
        ]
    }

    // The first opening makes the popup, the second finds it made: both return the focus.
    function test_focusReturnsToTheOpener(data) {
        const opener = item(data.opener)
        for (let round = 1; round <= 2; ++round) {
            opener.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const sheet = item(data.sheet)
            tryCompare(sheet, "opened", true)
            let popup = sheet
            if (data.custom) {
                const custom = findChild(sheet.contentItem, "customRepetitions")
                custom.forceActiveFocus()
                keyClick(Qt.Key_Space)
                popup = item("customRepetitionsPicker")
                tryCompare(popup, "opened", true)
                tryVerify(() => !sheet.visible)
            }
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            tryVerify(() => opener.activeFocus, 5000, "round " + round)
            EventLoop.settle()
            verify(opener.activeFocus, "the focus stays on the opener, round " + round)
        }
    }

    // Opened from the keyboard, a sheet puts the focus on its chosen option:
    // an arrow and Enter choose at once. Opened by a click, no option takes it.
    function test_sheetOpenedFromTheKeyboardFocusesTheChoice_data() {
        return [
            { tag: "duration", opener: "timeDisplay", sheet: "durationSheet", option: "durationChip",
              chosen: "1 min", next: "1 min 30 s", read: () => SessionConfigNotifier.state.cycleDurationUs / 1000000,
              value: 90 },
            { tag: "repetitions", opener: "repetitionsTile", sheet: "repetitionsSheet", option: "repetitionCell",
              chosen: "1", next: "2", read: () => SessionConfigNotifier.state.repetitions, value: 2 },
        ]
    }

    function test_sheetOpenedFromTheKeyboardFocusesTheChoice(data) {
        const sheet = openSheet(data.opener, data.sheet)
        const options = () => H.findAll(sheet.contentItem, data.option)
        EventLoop.settle()
        verify(!options().some((o) => o.activeFocus), "a click leaves the options alone")
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)

        item(data.opener).forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(sheet, "opened", true)
        tryVerify(() => options().some((o) => o.activeFocus))
        compare(options().find((o) => o.activeFocus).Accessible.name, data.chosen)
        keyClick(Qt.Key_Right)
        compare(options().find((o) => o.activeFocus).Accessible.name, data.next)
        keyClick(Qt.Key_Return)
        compare(data.read(), data.value)
        tryCompare(sheet, "visible", false)
    }

    // The corner buttons answer a click, though the idle view's scroller spans the page under them.
    function test_cornerButtonsAnswerTheMouse() {
        mouseClick(item("soundButton"))
        tryCompare(item("soundSheet"), "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(item("soundSheet"), "visible", false)
        mouseClick(item("aboutButton"))
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "aboutScreen")
    }

    // The keyboard shortcuts are one visible button away too, on the About page.
    function test_aboutOffersTheShortcuts() {
        mouseClick(item("aboutButton"))
        tryCompare(stack, "busy", false)
        const about = stack.currentItem
        const button = findChild(about, "shortcutsButton")
        verify(button && button.visible)
        compare(button.Accessible.name, "Scurtături de tastatură")
        waitForRendering(about)
        mouseClick(button)
        const sheet = findChild(about, "shortcutsSheet")
        verify(sheet)
        tryCompare(sheet, "opened", true)
        compare(sheet.title, "Scurtături de tastatură")
    }

    function test_formulaTileOpensTheFormulaScreen() {
        mouseClick(item("formulaTile"))
        compare(stack.depth, 2)
        compare(stack.currentItem.objectName, "formulaSelectionScreen")
        tryCompare(home, "visible", false) // nothing of it stays in the accessibility tree
    }

    function test_keyboardReachesEveryControl() {
        const expected = ["timeDisplay", "repetitionsTile", "formulaTile", "toggleRow", "toggleRow", "toggleRow",
                          "journalButton", "playButton"]
        item("timeDisplay").forceActiveFocus()
        const seen = [testCase.Window.activeFocusItem.objectName]
        for (let i = 1; i < expected.length; ++i) {
            keyClick(Qt.Key_Tab)
            seen.push(testCase.Window.activeFocusItem.objectName)
        }
        compare(seen, expected)
        item("timeDisplay").forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(item("durationSheet"), "opened", true)
    }

    function test_layoutClasses_data() {
        return [
            { tag: "compact", width: 420, height: 700, play: 80, compact: true, spacing: 4 },
            { tag: "regular", width: 420, height: 750, play: 100, compact: false, spacing: 4 },
            { tag: "narrow", width: 380, height: 820, play: 100, compact: false, spacing: 2 },
        ]
    }

    function test_layoutClasses(data) {
        const page = createTemporaryObject(bareHome, testCase, { width: data.width, height: data.height })
        waitForRendering(page)
        compare(page.compact, data.compact)
        tryCompare(findChild(page, "playButton"), "width", data.play)
        compare(findChild(page, "header").font.letterSpacing, data.spacing)
    }
}
