import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest

// A desktop with a keyboard (the run sets VESTRANA_ON_SCREEN_KEYBOARD=0):
// the name field takes keys as ever, and no keyboard of the app's shows.
TestCase {
    id: testCase
    name: "KeyboardPresent"
    when: windowShown
    visible: true
    width: 360
    height: 720

    Component {
        id: appWindow
        VestranaApp {}
    }

    Component {
        id: renameDialog
        RenameRecordingDialog {}
    }

    function test_noOnScreenKeyboard() {
        verify(!AppInfo.onScreenKeyboard)
        const window = createTemporaryObject(appWindow, testCase, { width: 360, height: 720 })
        window.show()
        tryVerify(() => window.visible && window.active)
        const dialog = createTemporaryObject(renameDialog, window.contentItem)
        dialog.openFor("recording_1", "")
        tryVerify(() => dialog.opened)
        const field = findChild(dialog.contentItem, "nameField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_A)
        compare(field.text, "a")
        const loader = findChild(window, "onScreenKeyboardLoader")
        verify(loader)
        compare(loader.item, null)
        verify(!Qt.inputMethod.visible)
        // Centred as ever.
        const top = dialog.y
        const bottom = window.height - dialog.y - dialog.height
        verify(Math.abs(top - bottom) <= 1, "centred: " + top + " above, " + bottom + " below")
        dialog.close()
    }
}
