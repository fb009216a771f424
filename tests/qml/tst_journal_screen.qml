import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

TestCase {
    id: testCase
    name: "JournalScreen"
    when: windowShown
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

    property StackView stack: null

    function init() {
        JournalRig.reset()
        stack = createTemporaryObject(app, testCase)
        waitForRendering(stack)
    }

    function cleanup() {
        JournalRig.reset()
    }

    function openJournal() {
        const button = findChild(stack, "journalButton")
        verify(button && button.visible)
        compare(button.Accessible.name, "Jurnal")
        mouseClick(button)
        tryCompare(stack, "busy", false)
        const screen = stack.currentItem
        compare(screen.objectName, "journalScreen")
        waitForRendering(screen)
        return screen
    }

    function rows(screen) {
        return H.findAll(screen, "journalEntryRow").filter((r) => r.visible)
                .sort((a, b) => a.mapToItem(screen, 0, 0).y - b.mapToItem(screen, 0, 0).y)
    }

    function seed() {
        JournalRig.add("2026-12-14T08:00", "completed", 300, 5, 5, "Autobinecuvântare")
        JournalRig.add("2026-12-15T21:10", "interrupted", 125, 1, 3, "")
        JournalRig.add("2026-12-16T07:00", "completed", 240, 4, 4, "Autobinecuvântare")
        JournalRig.add("2026-12-16T15:02", "stopped", 241, 3, 7, "Autobinecuvântare")
    }

    function test_emptyJournalShowsOneCalmLine() {
        const screen = openJournal()
        const empty = findChild(screen, "emptyJournal")
        verify(empty.visible)
        verify(empty.text.length > 0)
        verify(!findChild(screen, "journalSummary").visible)
        compare(rows(screen).length, 0)
        verify(findChild(screen, "journalSwitch").visible)
    }

    function test_sessionsNewestFirstWithFiguresAndCalendar() {
        seed()
        const screen = openJournal()
        verify(!findChild(screen, "emptyJournal").visible)
        findChild(screen, "journalList").positionViewAtEnd()
        waitForRendering(screen)
        const list = rows(screen)
        compare(list.length, 4)
        compare(list[0].Accessible.name, "16 decembrie 2026, 15:02, Autobinecuvântare, 3 din 7 repetări, 4 min 1 s, oprită")
        compare(list[1].Accessible.name, "16 decembrie 2026, 07:00, Autobinecuvântare, 4 din 4 repetări, 4 min, finalizată")
        compare(list[2].Accessible.name, "15 decembrie 2026, 21:10, Doar muzică, 1 din 3 repetări, 2 min 5 s, întreruptă")

        // 14 and 16 completed, 15 only interrupted: the run is one day.
        compare(findChild(screen, "currentStreak").Accessible.name, "Serie curentă: 1 zi")
        compare(findChild(screen, "longestStreak").Accessible.name, "Cea mai lungă serie: 1 zi")
        compare(findChild(screen, "weekTotals").Accessible.name, "Săptămâna aceasta: 4 sesiuni · 15 min · 13 repetări")

        const days = H.findAll(findChild(screen, "heatMap"), "heatMapDay")
        compare(days.length, 84)
        const today = days.find((d) => d.Accessible.name.startsWith("16 decembrie 2026"))
        compare(today.Accessible.name, "16 decembrie 2026: 8 min")
        verify(!today.Accessible.ignored)
        const tomorrow = days.find((d) => d.Accessible.name.startsWith("17 decembrie 2026"))
        verify(tomorrow.Accessible.ignored)
        const quiet = days.find((d) => d.Accessible.name.startsWith("13 decembrie 2026"))
        compare(quiet.Accessible.name, "13 decembrie 2026: 0 min")
        // A day without practice is an outline; a practised one is filled.
        verify(Qt.colorEqual(quiet.color, "transparent"))
        verify(quiet.border.width > 0 && Qt.colorEqual(quiet.border.color, Theme.zen.outline))
        verify(Qt.colorEqual(today.color, Theme.zen.heatMap[1]), today.color)

        // Each weekday's letter and name sit beside that weekday's row of days, Monday on top.
        const heatMap = findChild(screen, "heatMap")
        const weekdays = H.findAll(heatMap, "heatMapWeekday")
        compare(weekdays.map((w) => w.Accessible.name),
                ["Luni", "Marți", "Miercuri", "Joi", "Vineri", "Sâmbătă", "Duminică"])
        compare(weekdays.map((w) => w.text), ["L", "", "M", "", "V", "", "D"])
        for (let row = 0; row < 7; ++row) {
            const day = days.find((d) => new Date(d.modelData.date).getUTCDay() === (row + 1) % 7)
            compare(weekdays[row].mapToItem(heatMap, 0, 0).y, day.mapToItem(heatMap, 0, 0).y,
                    weekdays[row].Accessible.name)
            compare(weekdays[row].height, day.height)
        }
    }

    function test_deleteAsksFirst() {
        seed()
        const screen = openJournal()
        const dialog = findChild(screen, "deleteEntryDialog")
        const firstDelete = () => H.findAll(screen, "deleteEntryButton")
                                   .filter((b) => b.visible)
                                   .sort((a, b) => a.mapToItem(screen, 0, 0).y - b.mapToItem(screen, 0, 0).y)[0]
        mouseClick(firstDelete())
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog, "cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(Journal.count, 4)

        mouseClick(firstDelete())
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog, "dialogText").text,
                "Sesiunea (16 decembrie 2026, 15:02, Autobinecuvântare, 3 din 7 repetări, 4 min 1 s, oprită) "
                + "va fi ștearsă din jurnal. Această acțiune nu poate fi anulată.")
        mouseClick(findChild(dialog, "confirmButton"))
        tryCompare(Journal, "count", 3)
        tryVerify(() => rows(screen)[0].Accessible.name.indexOf("07:00") >= 0)
    }

    // The keyboard walks the controls above the sessions as well: one that
    // takes the focus while the list is scrolled down is brought into view.
    function test_focusedControlIsScrolledIntoView_data() {
        return [
            { tag: "export", control: "exportButton" },
            { tag: "journal switch", control: "toggleRow" },
        ]
    }

    function test_focusedControlIsScrolledIntoView(data) {
        seed()
        for (let day = 1; day <= 9; ++day)
            JournalRig.add("2026-12-0" + day + "T08:00", "completed", 60, 1, 1, "Autobinecuvântare")
        const screen = openJournal()
        const list = findChild(screen, "journalList")
        list.positionViewAtEnd()
        waitForRendering(screen)
        const control = findChild(screen, data.control)
        const inView = () => {
            const top = control.mapToItem(list, 0, 0).y
            return top >= 0 && top + control.height <= list.height
        }
        verify(!inView(), "scrolled past it")
        control.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(inView)
    }

    function test_clearAllAsksFirstAndLeavesTheCalmLine() {
        seed()
        const screen = openJournal()
        const dialog = findChild(screen, "clearJournalDialog")
        mouseClick(findChild(screen, "clearButton"))
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog, "confirmButton"))
        tryCompare(Journal, "count", 0)
        tryVerify(() => findChild(screen, "emptyJournal").visible)
    }

    function test_switchTurnsLoggingOffAndOn() {
        const screen = openJournal()
        const row = H.findAll(findChild(screen, "journalSwitch"), "toggleRow")[0]
        compare(row.Accessible.checked, true)
        mouseClick(row)
        compare(Journal.enabled, false)
        compare(row.Accessible.checked, false)
        mouseClick(row)
        compare(Journal.enabled, true)
    }

    // The dialog's answer is given by hand, as each kind of chooser gives it:
    // the desktop's a file:// address, Qt's own a plain path.
    function test_exportWritesTheChosenFile_data() {
        const folder = JournalRig.fileUrl("").toString().replace("file://", "")
        return [
            { tag: "address", answer: JournalRig.fileUrl("export.csv"), written: "export.csv" },
            { tag: "plain path", answer: folder + "/typed.csv", written: "typed.csv" },
            { tag: "plain path without .csv", answer: folder + "/typed-bare", written: "typed-bare.csv" },
            { tag: "a dot of its own, without .csv", answer: folder + "/jurnal.2026", written: "jurnal.2026.csv" },
            { tag: "upper-case extension kept", answer: folder + "/LOUD.CSV", written: "LOUD.CSV" },
            { tag: "a name with no folder", answer: "typed.csv", written: "" },
            { tag: "a folder", answer: folder + "/", written: "" },
            { tag: "not a local file", answer: "https://example.org/j.csv", written: "" },
        ]
    }

    function test_exportWritesTheChosenFile(data) {
        seed()
        const screen = openJournal()
        const dialog = findChild(screen, "exportDialog")
        dialog.selectedFile = data.answer
        dialog.accepted()
        const status = findChild(screen, "exportStatus")
        tryVerify(() => status.visible)
        if (data.written === "") {
            compare(status.text, "Exportul nu a reușit: locul ales nu este un fișier local.")
            return
        }
        const target = JournalRig.fileUrl(data.written)
        compare(status.text, "Jurnalul a fost salvat în " + target.toString().replace("file://", ""))
        const lines = JournalRig.readFile(target).trim().split("\r\n")
        compare(lines.length, 5)
        verify(lines[0].startsWith("id,start_local,start_utc"))
        verify(lines[4].indexOf(",stopped") > 0)
    }

    function test_escapeAndBackReturnHome() {
        const screen = openJournal()
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
        tryCompare(stack, "busy", false)
        const again = openJournal()
        mouseClick(findChild(again, "backButton"))
        tryCompare(stack, "depth", 1)
    }

    function test_keyboardReachesTheJournalButton() {
        const button = findChild(stack, "journalButton")
        verify(button.activeFocusOnTab)
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "journalScreen")
    }
}
