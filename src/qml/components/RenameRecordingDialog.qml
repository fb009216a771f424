import QtQuick
import Vestrana

// Renames one recording. Only a non-blank name that differs from the current
// one is stored, without its surrounding spaces; the id, and so a selection
// of it, stays.
ZenDialog {
    id: root

    property string recordingId
    property string currentName

    function openFor(id, name) {
        recordingId = id
        currentName = name
        nameField.text = name
        open()
    }

    title: "Redenumește"
    confirmText: "Salvează"
    onOpened: nameField.takeFocus()
    onAccepted: {
        const name = nameField.text.trim()
        if (name !== "" && name !== currentName)
            RecordingsNotifier.rename(recordingId, name)
    }

    RecordingNameField {
        id: nameField
        width: parent.width
        onSubmitted: root.accept()
    }
}
