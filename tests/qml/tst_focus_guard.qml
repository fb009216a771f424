import QtQuick
import QtTest
import Vestrana
import VestranaTest

// A focused control that hides hands the focus on: to its replacement, or to
// the next control in the Tab order; never does the focus stay on it.
TestCase {
    id: testCase
    name: "ZenFocusGuard"
    when: windowShown
    visible: true
    width: 300
    height: 300

    Component {
        id: controls
        Column {
            property alias first: first
            property alias second: second
            property alias third: third
            ZenPressable { id: first; objectName: "first"; width: 100; height: 40 }
            ZenPressable { id: second; objectName: "second"; width: 100; height: 40 }
            ZenPressable { id: third; objectName: "third"; width: 100; height: 40 }
        }
    }

    Component {
        id: guardComponent
        ZenFocusGuard {}
    }

    function test_hiddenFocusMovesOn_data() {
        return [
            { tag: "next in the Tab order", replacement: false, expected: "second" },
            { tag: "its replacement", replacement: true, expected: "third" },
        ]
    }

    function test_hiddenFocusMovesOn(data) {
        const column = createTemporaryObject(controls, testCase)
        createTemporaryObject(guardComponent, testCase, { window: testCase.Window.window })
        if (data.replacement)
            column.first.focusReplacement = column.third
        column.first.forceActiveFocus()
        column.first.visible = false
        tryVerify(() => testCase.Window.window.activeFocusItem.objectName === data.expected, 5000,
                  "the focus on " + data.expected)
        verify(!column.first.activeFocus)
    }

    // A focused control that stays shown keeps the focus.
    function test_shownControlKeepsTheFocus() {
        const column = createTemporaryObject(controls, testCase)
        createTemporaryObject(guardComponent, testCase, { window: testCase.Window.window })
        column.second.forceActiveFocus()
        column.first.visible = false
        EventLoop.settle() // the guard acts through Qt.callLater
        verify(column.second.activeFocus)
    }
}
