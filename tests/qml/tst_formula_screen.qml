import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import "helpers.js" as H

TestCase {
    id: testCase
    name: "FormulaSelectionScreen"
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
            initialItem: Item { objectName: "below" }
        }
    }

    Component {
        id: formulaScreen
        FormulaSelectionScreen {}
    }

    property StackView stack: null
    property var screen: null

    function init() {
        stack = createTemporaryObject(app, testCase)
        screen = stack.push(formulaScreen, {}, StackView.Immediate)
        verify(screen)
        // Positioners lay out before the first frame: click only once it is drawn.
        waitForRendering(stack)
    }

    function cleanup() {
        H.resetConfig(SessionConfigNotifier)
    }

    function rows() {
        return H.findAll(screen, "formulaOption")
    }

    // The gender block sits below the fold; keyboard focus scrolls it into view.
    function revealGender() {
        const list = findChild(screen, "formulaList")
        waitForRendering(list) // a gender switch rebuilt the rows
        verify(list.contentHeight > list.height)
        compare(list.contentY, 0)
        const toggle = findChild(screen, "genderToggle")
        toggle.forceActiveFocus()
        tryVerify(() => {
            const top = toggle.mapToItem(list, 0, 0).y
            return top >= 0 && top + toggle.height <= list.height
        })
        waitForRendering(list)
    }

    function musicOnly() {
        return findChild(screen, "musicOnlyOption")
    }

    function test_formulasOfferedByGender_data() {
        return [
            { tag: "man", male: true, count: 7, hasFormula6: false },
            { tag: "woman", male: false, count: 8, hasFormula6: true },
        ]
    }

    function test_formulasOfferedByGender(data) {
        if (SessionConfigNotifier.state.isMale !== data.male)
            SessionConfigNotifier.toggleGender()
        const ids = rows().map((r) => r.formulaId)
        compare(ids.length, data.count)
        compare(ids.indexOf("formula6") >= 0, data.hasFormula6)
        if (data.hasFormula6)
            compare(ids[5], "formula6")
    }

    function test_rowTitles_data() {
        return [
            { tag: "man", male: true, id: "formula5", title: "Comuniune cu Brahman",
              subtitle: "Formula de comuniune cu Brahman prin autobinecuvântare" },
            { tag: "woman", male: false, id: "formula5", title: "Comuniune cu Maha Shakti",
              subtitle: "Formula de comuniune cu Maha Shakti prin autobinecuvântare" },
            { tag: "first", male: true, id: "formula1", title: "Dumnezeu Tatăl",
              subtitle: "Formula de binecuvântare a lui Dumnezeu Tatăl" },
        ]
    }

    function test_rowTitles(data) {
        if (SessionConfigNotifier.state.isMale !== data.male)
            SessionConfigNotifier.toggleGender()
        const row = rows().find((r) => r.formulaId === data.id)
        compare(row.title, data.title)
        compare(findChild(row, "optionTitle").text, data.title)
        compare(row.subtitle, data.subtitle)
        compare(row.Accessible.name, data.title + ", " + data.subtitle)
        compare(row.Accessible.role, Accessible.Button)
        for (const r of rows())
            verify(r.title.indexOf("\n") < 0, r.title)
    }

    function test_musicOnlyIsSelectedWithoutAFormula() {
        compare(musicOnly().Accessible.name, "Fără formulă, Doar muzica de binecuvântare, selectat")
        compare(rows().filter((r) => r.selected).length, 0)
        SessionConfigNotifier.updateFormula("formula3")
        compare(musicOnly().Accessible.name, "Fără formulă, Doar muzica de binecuvântare")
        const selected = rows().filter((r) => r.selected)
        compare(selected.length, 1)
        compare(selected[0].formulaId, "formula3")
        verify(selected[0].Accessible.name.endsWith(", selectat"))
    }

    function test_choosingStoresAndCloses_data() {
        return [
            { tag: "formula", start: "", pick: "formula7", expected: "formula7" },
            { tag: "music only", start: "formula2", pick: "", expected: "" },
            { tag: "music only again", start: "", pick: "", expected: "" },
        ]
    }

    function test_choosingStoresAndCloses(data) {
        if (data.start)
            SessionConfigNotifier.updateFormula(data.start)
        const row = data.pick ? rows().find((r) => r.formulaId === data.pick) : musicOnly()
        mouseClick(row)
        compare(SessionConfigNotifier.state.formulaId, data.expected)
        tryCompare(stack, "depth", 1)
    }

    function test_eitherSegmentSwitchesTheGender_data() {
        return [
            { tag: "selected segment", segment: "maleSegment" },
            { tag: "other segment", segment: "femaleSegment" },
        ]
    }

    function test_eitherSegmentSwitchesTheGender(data) {
        const toggle = findChild(screen, "genderToggle")
        revealGender()
        compare(toggle.Accessible.name, "Sunt: Bărbat. Apasă pentru a comuta.")
        verify(toggle.Accessible.checked)
        mouseClick(findChild(screen, data.segment))
        compare(SessionConfigNotifier.state.isMale, false)
        compare(toggle.Accessible.name, "Sunt: Femeie. Apasă pentru a comuta.")
        verify(!toggle.Accessible.checked)
        compare(rows().length, 8)
        toggle.Accessible.toggleAction()
        compare(SessionConfigNotifier.state.isMale, true)
        compare(stack.depth, 2) // the gender switch keeps the screen open
    }

    function test_genderSwitchKeepsTheFormula() {
        SessionConfigNotifier.toggleGender()
        SessionConfigNotifier.updateFormula("formula6")
        revealGender()
        mouseClick(findChild(screen, "femaleSegment"))
        compare(SessionConfigNotifier.state.isMale, true)
        compare(SessionConfigNotifier.state.formulaId, "formula6")
        tryCompare(rows(), "length", 7) // the woman's rows are gone
        compare(rows().filter((r) => r.selected).length, 0)
        verify(!musicOnly().selected)
    }

    function test_backClosesWithoutChange_data() {
        return [
            { tag: "back arrow" },
            { tag: "Escape" },
        ]
    }

    function test_backClosesWithoutChange(data) {
        SessionConfigNotifier.updateFormula("formula1")
        if (data.tag === "Escape") {
            tryVerify(() => screen.activeFocus)
            keyClick(Qt.Key_Escape)
        } else {
            const back = findChild(screen, "backButton")
            compare(back.Accessible.name, "Înapoi")
            mouseClick(back)
        }
        tryCompare(stack, "depth", 1)
        compare(SessionConfigNotifier.state.formulaId, "formula1")
    }

    function test_recordingsPlaceholderSitsBeforeTheGenderBlock() {
        const section = findChild(screen, "recordingsSection")
        verify(section)
        verify(section.visible)
        const column = findChild(screen, "formulaColumn")
        const order = Array.from(column.children)
        const lastRow = rows()[rows().length - 1]
        const at = order.indexOf(section)
        verify(at > order.findIndex((c) => c === lastRow.parent))
        verify(at < order.indexOf(findChild(screen, "genderBlock")))
    }
}
