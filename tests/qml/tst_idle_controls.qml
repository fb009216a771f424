import QtQuick
import QtTest
import Vestrana
import "helpers.js" as H

TestCase {
    id: testCase
    name: "IdleControls"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 340
    height: 400

    Component {
        id: selector
        ZenValueSelector { width: 150; label: "REPETĂRI"; value: "7×" }
    }

    Component {
        id: timeDisplay
        ZenTimeDisplay {}
    }

    Component {
        id: toggleItem
        ZenToggleItem {}
    }

    Component {
        id: toggleGroup
        ZenToggleGroup { width: 300 }
    }

    SignalSpy { id: tapSpy; signalName: "tap" }
    SignalSpy { id: changedSpy; signalName: "changed" }

    function cleanup() {
        tapSpy.clear()
        changedSpy.clear()
        tapSpy.target = null
        changedSpy.target = null
        H.resetConfig(SessionConfigNotifier)
    }

    function tint(item) {
        return findChild(item, "pressTint").color
    }

    function test_selectorLabelAndValue() {
        const tile = createTemporaryObject(selector, testCase)
        compare(tile.Accessible.name, "REPETĂRI: 7×. Apasă pentru a schimba.")
        compare(tile.Accessible.role, Accessible.Button)
        compare(findChild(tile, "valueText").text, "7×")
        compare(findChild(tile, "captionText").text, "REPETĂRI")
        verify(findChild(tile, "valueText").Accessible.ignored)
        verify(findChild(tile, "captionText").Accessible.ignored)
        verify(Qt.colorEqual(findChild(tile, "valueText").color, Theme.zen.accent))
    }

    function test_selectorFontSizeByLength_data() {
        return [
            { tag: "placeholder", value: "+", size: 36 },
            { tag: "five units", value: "12345", size: 36 },
            { tag: "six units", value: "abcdef", size: 24 },
            { tag: "two-line name", value: "Comuniune cu\nBrahman", size: 24 },
        ]
    }

    function test_selectorFontSizeByLength(data) {
        const tile = createTemporaryObject(selector, testCase, { value: data.value })
        compare(findChild(tile, "valueText").size, data.size)
    }

    function test_selectorValueColour() {
        const tile = createTemporaryObject(selector, testCase, { value: "+", valueColor: Theme.zen.textSecondary })
        verify(Qt.colorEqual(findChild(tile, "valueText").color, Theme.zen.textSecondary))
    }

    function test_pressFeedbackAndTap() {
        const tile = createTemporaryObject(selector, testCase)
        tapSpy.target = tile
        mousePress(tile)
        tryCompare(tile, "scale", 0.95)
        tryVerify(() => Math.abs(tint(tile).a - 0.1) < 0.01)
        mouseRelease(tile)
        compare(tapSpy.count, 1)
        tryCompare(tile, "scale", 1.0)
        tryCompare(tint(tile), "a", 0)
    }

    function test_slidingOffCancelsThePress() {
        const tile = createTemporaryObject(selector, testCase)
        tapSpy.target = tile
        mousePress(tile, tile.width / 2, tile.height / 2)
        tryCompare(tile, "scale", 0.95)
        mouseMove(tile, tile.width + 60, tile.height / 2)
        tryCompare(tile, "scale", 1.0)
        tryCompare(tint(tile), "a", 0)
        mouseRelease(tile, tile.width + 60, tile.height / 2)
        compare(tapSpy.count, 0)
    }

    function test_keyboardAndAssistiveTap_data() {
        return [
            { tag: "Enter", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
            { tag: "accessible press" },
        ]
    }

    function test_keyboardAndAssistiveTap(data) {
        const tile = createTemporaryObject(selector, testCase)
        tapSpy.target = tile
        verify(tile.activeFocusOnTab)
        if (data.key === undefined) {
            tile.Accessible.pressAction()
        } else {
            tile.forceActiveFocus()
            keyClick(data.key)
        }
        compare(tapSpy.count, 1)
    }

    function test_timeDisplayShowsTheConfiguredPreset_data() {
        return [
            { tag: "45 s", seconds: 45, label: "45 s" },
            { tag: "60 s", seconds: 60, label: "1 min" },
            { tag: "90 s", seconds: 90, label: "1 min 30 s" },
            { tag: "180 s", seconds: 180, label: "3 min" },
        ]
    }

    function test_timeDisplayShowsTheConfiguredPreset(data) {
        const display = createTemporaryObject(timeDisplay, testCase)
        SessionConfigNotifier.updateDurationUs(data.seconds * 1000000)
        compare(findChild(display, "durationText").text, data.label)
        compare(display.Accessible.name, "Durata curentă: " + data.label + ". Apasă pentru a schimba.")
    }

    function test_timeDisplayReportsTaps() {
        const display = createTemporaryObject(timeDisplay, testCase)
        tapSpy.target = display
        mouseClick(display)
        compare(tapSpy.count, 1)
        compare(SessionConfigNotifier.state.cycleDurationUs, 60000000) // it never changes the configuration itself
    }

    function makeGroup(values) {
        const group = createTemporaryObject(toggleGroup, testCase)
        group.items = values.map((v, i) => createTemporaryObject(toggleItem, testCase, { label: "Rând " + i, value: v }))
        return group
    }

    function test_dividersOnlyBetweenRows_data() {
        return [
            { tag: "three rows", values: [true, false, true], dividers: 2 },
            { tag: "two rows", values: [false, false], dividers: 1 },
            { tag: "one row", values: [true], dividers: 0 },
        ]
    }

    function test_dividersOnlyBetweenRows(data) {
        const group = makeGroup(data.values)
        compare(H.findAll(group, "toggleRow").length, data.values.length)
        compare(H.visibleOnly(H.findAll(group, "toggleDivider")).length, data.dividers)
    }

    function test_rowTapAsksForTheInverse_data() {
        return [
            { tag: "on asks off", value: true, state: "activat" },
            { tag: "off asks on", value: false, state: "dezactivat" },
        ]
    }

    function test_rowTapAsksForTheInverse(data) {
        const group = makeGroup([data.value])
        const row = H.findAll(group, "toggleRow")[0]
        // A check box named by its label; the state is the checked state alone.
        compare(row.Accessible.role, Accessible.CheckBox)
        compare(row.Accessible.name, "Rând 0")
        verify(row.Accessible.checkable)
        compare(row.Accessible.checked, data.value)
        compare(findChild(row, "toggleSwitch").checked, data.value)

        changedSpy.target = group.items[0]
        mouseClick(row, 10, row.height / 2) // on the label, away from the switch
        mouseClick(findChild(row, "toggleSwitch"))
        row.Accessible.toggleAction()
        row.Accessible.pressAction()
        compare(changedSpy.count, 4)
        for (let i = 0; i < 4; ++i)
            compare(changedSpy.signalArguments[i][0], !data.value)
    }
}
