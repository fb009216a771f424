import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest

// The file chooser Qt draws itself where the desktop offers none (as here)
// speaks Romanian, its accept button says what it does, and it fills the
// window as the app's sheets do (a screen reader measures its controls from
// its corner). In a phone's window and the app's own, a name typed into it
// is where the journal is saved, and a file already there is replaced only
// when the user says so.
TestCase {
    id: testCase
    name: "FileChooser"
    when: windowShown
    visible: true
    width: 360
    height: 720

    readonly property Item overlay: Overlay.overlay

    Component {
        id: app
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: Item {}
        }
    }

    Component {
        id: appWindow
        ApplicationWindow {
            property alias stack: pages
            visible: true
            StackView {
                id: pages
                anchors.fill: parent
                initialItem: Item {}
            }
        }
    }

    Component {
        id: journalScreen
        JournalScreen {}
    }

    Component {
        id: formulaScreen
        FormulaSelectionScreen {}
    }

    // The texts of every visible item over the window.
    function shownTexts() {
        const texts = []
        const walk = (node) => {
            for (let i = 0; node && node.children && i < node.children.length; ++i) {
                const child = node.children[i]
                if (!child.visible)
                    continue
                if (typeof child.text === "string" && child.text !== "")
                    texts.push(child.text)
                walk(child)
            }
        }
        walk(overlay)
        return texts
    }

    function fillsTheWindow(title) {
        const shown = []
        for (let i = 0; i < overlay.children.length; ++i) {
            const item = overlay.children[i]
            if (item.visible && item.title === title)
                shown.push(item)
        }
        compare(shown.length, 1, "one chooser over the window")
        const corner = shown[0].mapToItem(null, 0, 0)
        compare([corner.x, corner.y, shown[0].width, shown[0].height], [0, 0, testCase.width, testCase.height])
    }

    function test_chooserSpeaksRomanian_data() {
        return [
            { tag: "export", screen: journalScreen, dialog: "exportDialog",
              shown: ["Exportă jurnalul", "Salvează", "Anulează", "Nume fișier", "Filtru", "Fișiere CSV (*.csv)"] },
            { tag: "import", screen: formulaScreen, dialog: "importChooser",
              shown: ["Alege un fișier audio", "Deschide", "Anulează", "Filtru"] },
        ]
    }

    function test_chooserSpeaksRomanian(data) {
        const stack = createTemporaryObject(app, testCase)
        const screen = stack.push(data.screen, {}, StackView.Immediate)
        waitForRendering(stack)
        const dialog = findChild(screen, data.dialog)
        dialog.open()
        tryVerify(() => shownTexts().indexOf("Anulează") >= 0, 5000, "the chooser opens")
        const texts = shownTexts()
        for (const text of data.shown)
            verify(texts.indexOf(text) >= 0, text + " among " + JSON.stringify(texts))
        for (const english of ["Open", "Save", "Cancel", "Filter", "File name", "All Files (*)"]) {
            verify(!texts.some((t) => t.toLowerCase() === english.toLowerCase()),
                   english + " not among " + JSON.stringify(texts))
        }
        fillsTheWindow(data.shown[0])
        dialog.close()
        tryVerify(() => shownTexts().indexOf("Anulează") < 0)
        // And so again on its next opening.
        dialog.open()
        tryVerify(() => shownTexts().indexOf("Anulează") >= 0, 5000, "the chooser opens again")
        fillsTheWindow(data.shown[0])
        dialog.close()
        tryVerify(() => shownTexts().indexOf("Anulează") < 0)
    }

    // The visible items under root that pass test.
    function shownItems(root, test) {
        const found = []
        const walk = (node) => {
            for (let i = 0; node && node.children && i < node.children.length; ++i) {
                const child = node.children[i]
                if (!child.visible)
                    continue
                if (test(child))
                    found.push(child)
                walk(child)
            }
        }
        walk(root)
        return found
    }

    function insideWindow(window, item) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= window.width + 0.5 && r.y + r.height <= window.height + 0.5
    }

    function test_typedNameIsSaved_data() {
        const rows = []
        for (const [w, h] of [[360, 720], [420, 820]]) {
            rows.push({ tag: "a new file at " + w + "×" + h, w: w, h: h, name: "nou-" + w, existing: false })
            rows.push({ tag: "a new file, saved from the keyboard, at " + w + "×" + h, w: w, h: h, name: "taste-" + w,
                        existing: false, keys: true })
            rows.push({ tag: "over a file, replaced, at " + w + "×" + h, w: w, h: h, name: "peste-" + w,
                        existing: true, answer: "confirmButton" })
            rows.push({ tag: "over a file, kept, at " + w + "×" + h, w: w, h: h, name: "pastrat-" + w,
                        existing: true, answer: "cancelButton" })
        }
        return rows
    }

    function test_typedNameIsSaved(data) {
        JournalRig.reset()
        JournalRig.add("2026-12-16T07:00", "completed", 240, 4, 4, "Autobinecuvântare")
        // Typed without its extension: the file gets it.
        const target = JournalRig.fileUrl(data.name + ".csv")
        if (data.existing)
            verify(JournalRig.writeFile(target, "earlier\n"))

        const window = createTemporaryObject(appWindow, testCase, { width: data.w, height: data.h })
        tryCompare(window, "width", data.w)
        window.requestActivate()
        tryVerify(() => window.active)
        const screen = window.stack.push(journalScreen, {}, StackView.Immediate)
        waitForRendering(window.contentItem)
        const dialog = findChild(screen, "exportDialog")
        dialog.currentFolder = JournalRig.fileUrl("")
        dialog.open()

        const overlay = screen.Overlay.overlay
        const field = () => shownItems(overlay, (i) => i.objectName === "fileNameTextField")[0]
        tryVerify(() => field() !== undefined, 5000, "the name field is shown")
        const save = () => shownItems(overlay, (i) => i.text === "Salvează" && i.clicked !== undefined)[0]
        verify(save() !== undefined, "a Salvează button")
        // Once laid out for the window (the field shows only when saving).
        tryVerify(() => field().width >= 150, 5000, "the name field has room for a name")
        verify(insideWindow(window, save()), "Salvează inside the window")
        verify(insideWindow(window, field()), "the name field inside the window")

        mouseClick(field())
        tryVerify(() => field().activeFocus)
        field().selectAll()
        KeyDriver.type(data.name)
        compare(field().text, data.name)
        if (data.keys) {
            // Tab leaves the field for the filter, then the buttons.
            for (let i = 0; i < 8 && !save().activeFocus; ++i)
                KeyDriver.click(Qt.Key_Tab)
            verify(save().activeFocus, "Tab reaches Salvează")
            KeyDriver.click(Qt.Key_Space)
        } else {
            mouseClick(save())
        }

        if (data.existing) {
            const ask = findChild(screen, "replaceFileDialog")
            tryCompare(ask, "opened", true)
            verify(findChild(ask, "dialogText").text.indexOf("„" + data.name + ".csv”") >= 0)
            mouseClick(findChild(ask, data.answer))
            tryCompare(ask, "visible", false)
        }
        if (data.answer === "cancelButton") {
            // Back in the chooser to pick another name; the file as it was.
            tryVerify(() => field() !== undefined, 5000, "the chooser again")
            compare(JournalRig.readFile(target), "earlier\n")
            compare(findChild(screen, "exportStatus").visible, false)
            dialog.close()
            return
        }
        tryVerify(() => findChild(screen, "exportStatus").visible)
        compare(findChild(screen, "exportStatus").text, "Jurnalul a fost salvat în " + target.toString().replace("file://", ""))
        verify(JournalRig.readFile(target).startsWith("id,start_local,start_utc"), JournalRig.readFile(target))
    }
}
