import QtQuick
import QtQuick.Controls
import QtTest
import Vestrana

// The import sheet when the picked file cannot be used: it says why, and its
// button closes it, also before the sheet has finished sliding in.
TestCase {
    id: testCase
    name: "ImportSheet"
    when: windowShown
    visible: true
    width: 420
    height: 820

    Component {
        id: sheetComponent
        ImportRecordingDialog {}
    }

    // Narrow, so that the failure's text wraps.
    Item {
        id: host
        width: 200
        height: parent.height
    }

    function cleanup() {
        RecordingImportNotifier.cancel()
    }

    function test_failedFileClosesFromItsButton_data() {
        return [
            { tag: "while opening", waitOpened: false },
            { tag: "opened", waitOpened: true },
        ]
    }

    function test_failedFileClosesFromItsButton(data) {
        // Emptied when the sheet closes, the message's text must lay out quietly.
        failOnWarning(/Binding loop/)
        const sheet = createTemporaryObject(sheetComponent, testCase, { parent: host, file: "qrc:/nu-este-local.mp3" })
        // Not a local file: it fails at once, before the sheet has opened.
        sheet.begin()
        compare(sheet.view, "failed")
        const close = findChild(sheet.contentItem, "failedCloseButton")
        verify(close.visible)
        tryVerify(() => findChild(sheet.contentItem, "failedText").lineCount > 1, 1000, "the failure wraps")
        if (data.waitOpened)
            tryVerify(() => sheet.opened)
        else
            verify(!sheet.opened)
        close.Accessible.pressAction()
        tryVerify(() => !sheet.visible, 2000, "the sheet closes")
        compare(RecordingImportNotifier.status, RecordingImportNotifier.Idle)
    }
}
