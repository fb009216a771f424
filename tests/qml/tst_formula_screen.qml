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

    Component {
        id: opener
        ZenPressable { objectName: "opener"; width: 100; height: 48; text: "Formulă" }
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
        findChild(screen, SessionConfigNotifier.state.isMale ? "maleSegment" : "femaleSegment").forceActiveFocus()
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
        compare(row.Accessible.role, Accessible.RadioButton)
        for (const r of rows())
            verify(r.title.indexOf("\n") < 0, r.title)
    }

    // The selection is the radio buttons' checked state; the names stay as shown.
    function test_musicOnlyIsSelectedWithoutAFormula() {
        compare(musicOnly().Accessible.name, "Fără formulă, Doar muzica de binecuvântare")
        verify(musicOnly().Accessible.checked)
        compare(rows().filter((r) => r.Accessible.checked).length, 0)
        SessionConfigNotifier.updateFormula("formula3")
        verify(!musicOnly().Accessible.checked)
        const selected = rows().filter((r) => r.Accessible.checked)
        compare(selected.length, 1)
        compare(selected[0].formulaId, "formula3")
        compare(selected[0].Accessible.name, selected[0].title + ", " + selected[0].subtitle)
    }

    // The list is one Tab stop, its selected row; the arrows walk the rows
    // without choosing, and Space chooses.
    function test_arrowKeysWalkTheRows() {
        SessionConfigNotifier.updateFormula("formula2")
        const tabStops = [musicOnly()].concat(rows()).filter((r) => r.activeFocusOnTab)
        compare(tabStops.length, 1)
        compare(tabStops[0].formulaId, "formula2")
        tabStops[0].forceActiveFocus()
        keyClick(Qt.Key_Down)
        verify(rows().find((r) => r.formulaId === "formula3").activeFocus)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        verify(musicOnly().activeFocus)
        keyClick(Qt.Key_Up) // wraps round to the last row
        verify(rows()[rows().length - 1].activeFocus)
        compare(SessionConfigNotifier.state.formulaId, "formula2")
        compare(stack.depth, 2)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        compare(SessionConfigNotifier.state.formulaId, "formula1")
        tryCompare(stack, "depth", 1)
    }

    // A configured formula the list does not show leaves music only as the Tab stop.
    function test_unlistedChoiceKeepsATabStop() {
        SessionConfigNotifier.toggleGender()
        SessionConfigNotifier.updateFormula("formula6")
        SessionConfigNotifier.toggleGender()
        verify(musicOnly().activeFocusOnTab)
        compare(rows().filter((r) => r.activeFocusOnTab).length, 0)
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

    // Opened from the keyboard, the page puts the focus on the chosen row: the
    // arrows and Enter choose at once. Opened by a click, the page holds it.
    function test_openedFromTheKeyboardFocusesTheChoice_data() {
        return [
            { tag: "third formula", at: 2 },
            { tag: "music only", at: -1 },
        ]
    }

    function test_openedFromTheKeyboardFocusesTheChoice(data) {
        verify(screen.activeFocus) // opened with nothing focused, as after a click
        const ids = rows().map((r) => r.formulaId)
        const chosen = data.at < 0 ? "" : ids[data.at]
        const next = ids[data.at + 1]
        stack.pop(StackView.Immediate)
        if (chosen)
            SessionConfigNotifier.updateFormula(chosen)
        createTemporaryObject(opener, stack.currentItem).forceActiveFocus(Qt.TabFocusReason)
        screen = stack.push(formulaScreen, {}, StackView.Immediate)
        const focused = () => testCase.Window.activeFocusItem
        tryVerify(() => focused() && focused().selected)
        compare(focused().formulaId || "", chosen)
        keyClick(Qt.Key_Down)
        compare(focused().formulaId, next)
        keyClick(Qt.Key_Return)
        compare(SessionConfigNotifier.state.formulaId, next)
        tryCompare(stack, "depth", 1)
    }

    // Switching the gender adds or removes rows above the segments: the
    // focused segment is kept in view.
    function test_genderSwitchKeepsTheFocusInView() {
        revealGender()
        const list = findChild(screen, "formulaList")
        const inView = () => {
            const f = testCase.Window.activeFocusItem
            const top = f.mapToItem(list, 0, 0).y
            return top >= 0 && top + f.height <= list.height
        }
        keyClick(Qt.Key_Right) // a woman is offered one formula more
        compare(SessionConfigNotifier.state.isMale, false)
        tryCompare(rows(), "length", 8)
        tryVerify(inView)
        keyClick(Qt.Key_Left)
        tryCompare(rows(), "length", 7)
        tryVerify(inView)
    }

    // A tap chooses the segment tapped: the chosen one stays chosen.
    function test_tappedSegmentIsChosen_data() {
        return [
            { tag: "chosen segment", segment: "maleSegment", male: true, rows: 7 },
            { tag: "other segment", segment: "femaleSegment", male: false, rows: 8 },
        ]
    }

    function test_tappedSegmentIsChosen(data) {
        revealGender()
        for (let i = 0; i < 2; ++i) {
            mouseClick(findChild(screen, data.segment))
            compare(SessionConfigNotifier.state.isMale, data.male, "tap " + (i + 1))
        }
        tryCompare(rows(), "length", data.rows)
        compare(stack.depth, 2) // the gender switch keeps the screen open
    }

    // To the keyboard and a screen reader the genders are two radio buttons:
    // pressing one chooses it (pressing the chosen one changes nothing), the
    // arrows move the choice, and the group is named by its label.
    function test_genderRadios() {
        const group = findChild(screen, "genderToggle")
        const male = findChild(screen, "maleSegment")
        const female = findChild(screen, "femaleSegment")
        compare(group.Accessible.role, Accessible.Grouping)
        compare(group.Accessible.name, "Sunt:")
        compare([male.Accessible.role, male.Accessible.name, male.Accessible.checked],
                [Accessible.RadioButton, "Bărbat", true])
        compare([female.Accessible.role, female.Accessible.name, female.Accessible.checked],
                [Accessible.RadioButton, "Femeie", false])
        verify(male.activeFocusOnTab && !female.activeFocusOnTab)

        male.Accessible.pressAction()
        compare(SessionConfigNotifier.state.isMale, true)
        female.Accessible.pressAction()
        compare(SessionConfigNotifier.state.isMale, false)
        verify(female.Accessible.checked && !male.Accessible.checked)

        revealGender()
        verify(female.activeFocus)
        keyClick(Qt.Key_Left)
        verify(male.activeFocus)
        compare(SessionConfigNotifier.state.isMale, true)
        keyClick(Qt.Key_Space)
        compare(SessionConfigNotifier.state.isMale, true)
        keyClick(Qt.Key_Right)
        compare(SessionConfigNotifier.state.isMale, false)
        compare(stack.depth, 2)
    }

    function test_genderSwitchKeepsTheFormula() {
        SessionConfigNotifier.toggleGender()
        SessionConfigNotifier.updateFormula("formula6")
        revealGender()
        mouseClick(findChild(screen, "maleSegment"))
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
        // The recordings close the radio group of choices; the gender block follows it.
        const choices = findChild(screen, "choices")
        const order = Array.from(choices.children)
        const lastRow = rows()[rows().length - 1]
        const at = order.indexOf(section)
        verify(at > order.findIndex((c) => c === lastRow.parent))
        const outer = Array.from(findChild(screen, "formulaColumn").children)
        verify(outer.indexOf(choices) < outer.indexOf(findChild(screen, "genderBlock")))
    }
}
