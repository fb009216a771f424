import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana
import VestranaTest
import "helpers.js" as H

// The page beneath an open sheet stays laid out and drawn as it was: outside
// the sheet, the window shows the page under the scrim's even dimming.
TestCase {
    id: testCase
    name: "PageUnderSheet"
    when: windowShown
    visible: true
    width: 100
    height: 100

    Component {
        id: appWindow
        VestranaApp {}
    }

    property var window: null

    function cleanup() {
        if (window)
            window.destroy()
        window = null
        PlaybackDriver.reset()
        tryVerify(() => PlaybackStateHolder.state.phase === PlaybackPhase.Idle)
        H.resetConfig(SessionConfigNotifier)
    }

    // The window's picture once two frames in a row are alike: a window just
    // shown, or a sheet just opened, takes a few frames to settle.
    function settled() {
        let last = grabImage(window.contentItem)
        for (let i = 0; i < 50; ++i) {
            H.nextFrame(testCase, window)
            const next = grabImage(window.contentItem)
            if (next.equals(last))
                return next
            last = next
        }
        fail("the window never settled")
    }

    function test_pageIsDrawnAsItWas_data() {
        return [
            { tag: "idle, 360x720", w: 360, h: 720, phase: PlaybackPhase.Idle },
            { tag: "idle, 1280x800", w: 1280, h: 800, phase: PlaybackPhase.Idle },
            { tag: "playback, 360x720", w: 360, h: 720, phase: PlaybackPhase.Formula },
            { tag: "playback, 420x820", w: 420, h: 820, phase: PlaybackPhase.Music },
        ]
    }

    function test_pageIsDrawnAsItWas(data) {
        SessionConfigNotifier.updateRepetitions(7)
        SessionConfigNotifier.updateFormula(FormulaCatalogue.formulasFor(true)[0].id)
        window = createTemporaryObject(appWindow, testCase, { width: data.w, height: data.h })
        window.show()
        tryVerify(() => window.visible)
        const home = findChild(window, "pages").get(0)
        if (data.phase !== PlaybackPhase.Idle) {
            // Paused: nothing on the page moves while it is compared.
            PlaybackDriver.publish(data.phase, 5000000, 60000000, 2, 7, false)
            tryVerify(() => home.view === HomeScreen.Playback)
        }
        waitForRendering(window.contentItem)
        // The set-up's scroll bar, shown for a moment as the window first lays
        // out, has faded.
        const bar = findChild(home, "idleScroller").ScrollBar.vertical
        tryVerify(() => bar.policy === ScrollBar.AlwaysOn || bar.contentItem.opacity === 0)
        const before = settled()

        mouseClick(findChild(home, "soundButton"))
        const sheet = findChild(home, "soundSheet")
        verify(sheet)
        tryCompare(sheet, "opened", true)
        verify(ZenModal.active)
        const surface = findChild(sheet.contentItem, "sheetSurface")
        const top = Math.floor(surface.mapToItem(null, 0, 0).y)
        verify(top > data.h / 4, "room above the sheet to compare")
        const after = settled()

        // The scrim is black at half strength: each channel is halved. The
        // picture of the page smooths the edges of text a little otherwise
        // than the page does, so a pixel on an edge (its neighbours in the
        // page unlike) may differ; one in an even area may not. Anything laid
        // out anew lands somewhere even.
        const distance = (a, b, half) => Math.max(Math.abs(a.r * half - b.r), Math.abs(a.g * half - b.g),
                                                  Math.abs(a.b * half - b.b))
        const onEdge = (x, y) => {
            const c = before.pixel(x, y)
            for (let dy = -1; dy <= 1; ++dy) {
                for (let dx = -1; dx <= 1; ++dx) {
                    const n = before.pixel(Math.min(data.w - 1, Math.max(0, x + dx)), Math.max(0, y + dy))
                    if (distance(n, c, 1) > 8 / 255)
                        return true
                }
            }
            return false
        }
        const changed = []
        for (let y = 0; y < top; y += 2) {
            for (let x = 0; x < data.w; x += 2) {
                if (distance(before.pixel(x, y), after.pixel(x, y), 0.5) > 3 / 255 && !onEdge(x, y))
                    changed.push(x + "," + y)
            }
        }
        compare(changed.slice(0, 5), [], "the page changed under the sheet")

        sheet.close()
        tryCompare(sheet, "visible", false)
        verify(!ZenModal.active)
        verify(settled().equals(before), "the page after the sheet closed")
    }
}
