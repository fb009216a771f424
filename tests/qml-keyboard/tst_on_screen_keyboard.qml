import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest

// A phone with no keyboard (this run sets VESTRANA_ON_SCREEN_KEYBOARD=1): the
// name field is typed on the app's own Romanian keyboard, over the dialog.
TestCase {
    id: testCase
    name: "OnScreenKeyboard"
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

    property var window: null

    function openWindow(width, height) {
        window = createTemporaryObject(appWindow, testCase, { width: width, height: height })
        window.show()
        tryVerify(() => window.visible && window.active)
        tryCompare(window, "height", height)
    }

    function panel() {
        const loader = findChild(window, "onScreenKeyboardLoader")
        verify(loader, "the window holds the keyboard's loader")
        tryVerify(() => loader.status === Loader.Ready, 5000, "the keyboard loads")
        return loader.item
    }

    // Every visual descendant of item that passes the check.
    function findItems(item, check) {
        const found = []
        const walk = (node) => {
            for (let i = 0; node && node.children && i < node.children.length; ++i) {
                const child = node.children[i]
                if (check(child))
                    found.push(child)
                walk(child)
            }
        }
        walk(item)
        return found
    }

    function keyFor(keyboard, letter) {
        const keys = findItems(keyboard, (i) => i.visible && i.text === letter && i.key !== undefined
                                              && i.alternativeKeys !== undefined)
        verify(keys.length === 1, "one key for " + letter)
        return keys[0]
    }

    // A tap on the key that shows letter.
    function tap(keyboard, letter) {
        const key = keyFor(keyboard, letter)
        mouseClick(key, key.width / 2, key.height / 2)
    }

    // A thumb held on the key until its alternatives show, slid to one of
    // them and lifted, as "ș" is picked from "s".
    function tapAlternative(keyboard, letter, alternative) {
        const key = keyFor(keyboard, letter)
        const thumb = touchEvent(key)
        thumb.press(0, key, key.width / 2, key.height / 2).commit()
        const popup = findItems(keyboard, (i) => i.objectName === "alternativeKeys")[0]
        verify(popup, "the keyboard has an alternatives popup")
        tryVerify(() => popup.visible && popup.listView.count > 0, 3000, "the alternatives show")
        const list = popup.listView
        let index = -1
        for (let i = 0; i < list.count; ++i) {
            if (list.model.get(i).text === alternative)
                index = i
        }
        verify(index >= 0, alternative + " is among the alternatives of " + letter)
        const target = list.itemAtIndex(index)
        verify(target, "the alternative is drawn")
        const centre = target.mapToItem(key, target.width / 2, target.height / 2)
        thumb.move(0, key, centre.x, centre.y).commit()
        tryCompare(list, "currentIndex", index)
        thumb.release(0, key, centre.x, centre.y).commit()
    }

    function test_panelTypesRomanianLettersIntoTheNameField_data() {
        return [
            { tag: "360x720", width: 360, height: 720 },
            { tag: "320x568", width: 320, height: 568 },
            // Held sideways: the keyboard takes half the height, and a centred
            // dialog would sit behind it.
            { tag: "720x360", width: 720, height: 360 },
        ]
    }

    function test_panelTypesRomanianLettersIntoTheNameField(data) {
        verify(AppInfo.onScreenKeyboard)
        openWindow(data.width, data.height)
        const keyboard = panel()
        verify(!keyboard.visible, "hidden while nothing takes text")

        const dialog = createTemporaryObject(renameDialog, window.contentItem)
        dialog.openFor("recording_1", "")
        tryVerify(() => dialog.opened)
        const field = findChild(dialog.contentItem, "nameField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        tryVerify(() => keyboard.visible && keyboard.active, 3000, "the keyboard shows")
        // At the bottom of the window, a thumb's height tall.
        const top = () => keyboard.mapToItem(null, 0, 0).y
        tryCompare(keyboard, "height", Math.round(Math.min(0.6 * data.width, 0.4 * data.height)), 3000)
        tryVerify(() => Math.abs(top() + keyboard.height - window.height) < 1, 3000, "at the bottom")

        // The dialog, its field and its buttons stay above the keyboard.
        const confirm = findChild(dialog.footer, "confirmButton")
        tryVerify(() => confirm.mapToItem(null, 0, confirm.height).y <= top(),
                  3000, "the dialog moves up out of the keyboard's way")
        verify(field.mapToItem(null, 0, 0).y >= 0, "the field stays on screen")

        tap(keyboard, "u")
        tapAlternative(keyboard, "s", "ș")
        tapAlternative(keyboard, "a", "ă")
        compare(field.text, "Ușă", "the first letter capitalised, as a name starts")
        tap(keyboard, "i")
        compare(field.text, "Ușăi")

        // The dialog's buttons still answer a tap while the keyboard is up;
        // with the field gone the keyboard goes too.
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        tryVerify(() => !keyboard.visible, 3000, "the keyboard hides with the field")
    }

    // A keyboard plugged in while the panel is up: the loader lets the panel
    // go (its binding follows AppInfo.onScreenKeyboard; set by hand here, as
    // this run asks for the panel outright). Keys type, nothing keeps room for
    // the panel, and taken out again the panel comes back.
    function test_keyboardPluggedInWhileTyping() {
        // Held sideways, where the dialog has to move up for the panel.
        openWindow(720, 360)
        const loader = findChild(window, "onScreenKeyboardLoader")
        let keyboard = panel()
        const dialog = createTemporaryObject(renameDialog, window.contentItem)
        dialog.openFor("recording_1", "")
        tryVerify(() => dialog.opened)
        const field = findChild(dialog.contentItem, "nameField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        tryVerify(() => keyboard.visible && keyboard.active, 3000, "the keyboard shows")
        const card = findChild(dialog.contentItem, "dialogCard")
        const centred = () => {
            const y = card.mapToItem(null, 0, 0).y
            return Math.abs(y - (window.height - y - card.height)) <= 1
        }
        tryVerify(() => !centred(), 3000, "the dialog makes room for the panel")

        loader.active = false
        compare(loader.item, null)
        tryVerify(centred, 3000, "the dialog is centred again")
        verify(field.activeFocus)
        keyClick(Qt.Key_M)
        keyClick(Qt.Key_A)
        compare(field.text.toLowerCase(), "ma")
        mouseClick(field)
        wait(200)
        verify(centred(), "a tap on the field makes room for nothing")

        loader.active = true
        keyboard = panel()
        field.focus = false
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        tryVerify(() => keyboard.visible && keyboard.active, 3000, "the keyboard shows again")
        tryVerify(() => findItems(keyboard, (i) => i.visible && i.text === "i").length > 0, 3000,
                  "the keys are laid out")
        tap(keyboard, "i")
        compare(field.text.toLowerCase(), "mai")
        dialog.close()
    }
}
