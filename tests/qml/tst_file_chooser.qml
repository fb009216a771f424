import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest

// The file chooser Qt draws itself where the desktop offers none (as here)
// speaks Romanian, its accept button says what it does, and it fills the
// window as the app's sheets do (a screen reader measures its controls from
// its corner).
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
}
