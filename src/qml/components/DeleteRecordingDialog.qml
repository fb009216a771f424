import QtQuick
import Vestrana

// Asks before a recording and its file are deleted for good.
ZenDialog {
    id: root

    property string recordingId
    property string recordingName

    function openFor(id, name) {
        recordingId = id
        recordingName = name
        open()
    }

    title: "Ștergi înregistrarea?"
    confirmText: "Șterge"
    confirmColor: Theme.zen.error
    onAccepted: RecordingsNotifier.deleteRecording(recordingId)

    ZenText {
        objectName: "dialogText"
        width: parent.width
        text: "Înregistrarea „" + root.recordingName + "” va fi ștearsă. Această acțiune nu poate fi anulată."
        wrapMode: Text.Wrap
        color: Theme.zen.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
