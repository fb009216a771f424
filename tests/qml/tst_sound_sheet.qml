import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana

TestCase {
    id: testCase
    name: "SoundSheet"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: sheetComponent
        SoundSheet {}
    }

    property var sheet: null

    function init() {
        sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.open()
        tryVerify(() => sheet.opened)
    }

    function cleanup() {
        SoundMixNotifier.setVoice(100)
        SoundMixNotifier.setMusic(100)
        SoundMixNotifier.setGong(100)
        SoundMixNotifier.setOverall(100)
    }

    function slider(name) {
        return findChild(sheet.contentItem, name + "Slider")
    }

    // Each slider is an accessible slider in percent, named for what it moves.
    function test_slidersShowTheMix_data() {
        return [
            { tag: "overall", name: "Volum general", set: (p) => SoundMixNotifier.setOverall(p), read: () => SoundMixNotifier.state.overall },
            { tag: "voice", name: "Voce", set: (p) => SoundMixNotifier.setVoice(p), read: () => SoundMixNotifier.state.voice },
            { tag: "music", name: "Muzică", set: (p) => SoundMixNotifier.setMusic(p), read: () => SoundMixNotifier.state.music },
            { tag: "gong", name: "Gong", set: (p) => SoundMixNotifier.setGong(p), read: () => SoundMixNotifier.state.gong },
        ]
    }
    function test_slidersShowTheMix(data) {
        const s = slider(data.tag)
        verify(s)
        compare(s.Accessible.name, data.name)
        compare(s.value, 100)
        compare(s.Accessible.description, "100%")

        data.set(40)
        compare(s.value, 40)
        compare(s.Accessible.description, "40%")

        // The keyboard moves it by 5; the mix follows.
        s.forceActiveFocus()
        keyClick(Qt.Key_Left)
        compare(data.read(), 35)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(data.read(), 45)
        // Set from outside (assistive technology writes the value).
        s.value = 72
        compare(data.read(), 72)
    }

    // A change to one channel leaves the others alone.
    function test_channelsAreIndependent() {
        slider("music").value = 50
        compare(SoundMixNotifier.state.music, 50)
        compare(SoundMixNotifier.state.voice, 100)
        compare(SoundMixNotifier.state.gong, 100)
        compare(SoundMixNotifier.state.overall, 100)
    }
}
