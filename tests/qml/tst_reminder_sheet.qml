import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana

TestCase {
    id: testCase
    name: "ReminderSheet"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: sheetComponent
        ReminderSheet {}
    }

    property var sheet: null

    function init() {
        sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.open()
        tryVerify(() => sheet.opened)
    }

    function cleanup() {
        ReminderNotifier.setEnabled(false)
        ReminderNotifier.setHour(8)
        ReminderNotifier.setMinute(0)
        for (let d = 0; d < 7; ++d)
            ReminderNotifier.setDay(d, true)
        ReminderNotifier.setOnlyIfNotPractised(true)
    }

    function child(name) {
        return findChild(sheet.contentItem, name)
    }

    // Every control a screen reader or a finger meets: its name, its role and a 44 px target.
    function accessibleControls() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.visible && c.Accessible.name !== "" && !c.Accessible.ignored
                        && (c.Accessible.role === Accessible.CheckBox || c.Accessible.role === Accessible.SpinBox))
                    found.push(c)
                walk(c)
            }
        }
        walk(sheet.contentItem)
        return found
    }

    function test_everyControlIsNamedAndBigEnough() {
        const names = accessibleControls().map((c) => c.Accessible.name)
        compare(names, ["Memento zilnic", "Ora", "Minutul", "Luni", "Marți", "Miercuri", "Joi", "Vineri",
                        "Sâmbătă", "Duminică", "Doar dacă nu am practicat azi"])
        for (const c of accessibleControls()) {
            verify(c.width >= 44 && c.height >= 44, c.Accessible.name + " is " + c.width + "x" + c.height)
        }
        compare(sheet.title, "Memento zilnic")
    }

    // The defaults: off, 08:00, every day, only when not practised.
    function test_defaults() {
        const controls = accessibleControls()
        compare(controls.map((c) => c.checked === undefined ? c.value : c.checked),
                [false, 8, 0, true, true, true, true, true, true, true, true])
        compare(child("nextReminder").text, "Mementoul este oprit")
    }

    // The switch, the days and the check box ask the holder; what it holds is shown.
    function test_switchesAndDays() {
        const rows = accessibleControls()
        rows[0].forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(ReminderNotifier.enabled, true)
        verify(rows[0].checked)
        verify(child("nextReminder").text.startsWith("Următorul memento: "), child("nextReminder").text)

        mouseClick(child("day2"))
        compare((ReminderNotifier.weekdays >> 2) & 1, 0)
        verify(!child("day2").checked)
        // Assistive technology's toggle action is a tap too.
        child("day2").Accessible.toggleAction()
        compare((ReminderNotifier.weekdays >> 2) & 1, 1)

        mouseClick(rows[rows.length - 1])
        compare(ReminderNotifier.onlyIfNotPractised, false)
    }

    // Tab walks the sheet's controls in reading order.
    function test_tabOrder() {
        child("hourSpin").forceActiveFocus()
        const seen = []
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab)
            const f = testCase.Window.activeFocusItem
            seen.push(f.Accessible.name || f.objectName || String(f))
        }
        compare(seen, ["Minutul", "Luni", "Marți", "Miercuri"])
    }

    // The arrows move the time, wrapping round; a value set from outside
    // (a screen reader's value interface) reaches the holder too.
    function test_timeByKeyboardAndValue() {
        const hour = child("hourSpin")
        const minute = child("minuteSpin")
        compare(hour.minimumValue, 0)
        compare(hour.maximumValue, 23)
        compare(minute.maximumValue, 59)
        hour.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(ReminderNotifier.hour, 9)
        minute.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(ReminderNotifier.minute, 59)
        compare(minute.displayText, "59")
        hour.value = 21
        compare(ReminderNotifier.hour, 21)
        ReminderNotifier.setMinute(7)
        compare(minute.value, 7)
        compare(minute.displayText, "07")
    }
}
