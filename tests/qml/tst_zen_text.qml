import QtQuick
import QtTest
import Vestrana

TestCase {
    id: testCase
    name: "ZenText"
    when: windowShown
    // Items created under the test case must be visible to get input.
    visible: true
    width: 340
    height: 200

    Component {
        id: windowWithText
        Window {
            property alias label: label
            visible: true
            height: 100
            ZenText { id: label; text: "Gong" }
        }
    }

    Component {
        id: plainText
        ZenText { text: "Vestrana" }
    }

    function test_scalesWithWindowWidth_data() {
        return [
            { tag: "narrow window", width: 300, factor: 1.0 },
            { tag: "340", width: 340, factor: 1.0 },
            { tag: "408", width: 408, factor: 1.2 },
            { tag: "476", width: 476, factor: 1.4 },
            { tag: "wide window", width: 900, factor: 1.4 },
        ]
    }

    function test_scalesWithWindowWidth(data) {
        const win = createTemporaryObject(windowWithText, testCase, { width: data.width })
        verify(win)
        tryVerify(() => win.label.Window.width === data.width)
        fuzzyCompare(win.label.textScale, data.factor, 1e-9)
        // Medium body is 16 before scaling.
        compare(win.label.font.pixelSize, Math.round(16 * data.factor))
    }

    function test_followsResize() {
        const win = createTemporaryObject(windowWithText, testCase, { width: 340 })
        tryCompare(win.label.font, "pixelSize", 16)
        win.width = 476
        tryCompare(win.label.font, "pixelSize", Math.round(16 * 1.4))
    }

    function test_roles_data() {
        return [
            { tag: "large title", role: ZenText.LargeTitle, size: 24, weight: Font.Medium, spacing: 4, secondary: true },
            { tag: "medium title", role: ZenText.MediumTitle, size: 20, weight: Font.Medium, spacing: 0, secondary: false },
            { tag: "large body", role: ZenText.LargeBody, size: 18, weight: Font.Normal, spacing: 0, secondary: false },
            { tag: "medium body", role: ZenText.MediumBody, size: 16, weight: Font.Normal, spacing: 0, secondary: false },
            { tag: "small body", role: ZenText.SmallBody, size: 14, weight: Font.Normal, spacing: 0, secondary: true },
        ]
    }

    function test_roles(data) {
        const text = createTemporaryObject(plainText, testCase, { role: data.role })
        compare(text.size, data.size)
        compare(text.font.pixelSize, data.size) // the test window is 340 wide: factor 1
        compare(text.font.weight, data.weight)
        compare(text.font.letterSpacing, data.spacing)
        compare(text.font.family, "DejaVu Sans")
        compare(Qt.colorEqual(text.color, data.secondary ? Theme.zen.textSecondary : Theme.zen.textPrimary), true)
    }

    function test_multiLineTextUsesRoleLineHeight() {
        const text = createTemporaryObject(plainText, testCase, { role: ZenText.LargeBody, text: "unu\ndoi" })
        compare(text.lineCount, 2)
        compare(text.lineHeightMode, Text.FixedHeight)
        compare(text.lineHeight, Math.round(18 * 1.5))
    }
}
