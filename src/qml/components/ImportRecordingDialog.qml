import QtQuick
import QtQuick.Controls
import Vestrana

// The sheet that follows a picked file while it becomes a recording: the
// import's progress (cancellable), the offer to keep the first minute of a
// file that is too long, why a file cannot be used, then its name. Saved, it
// is listed unselected and finished(recording) reports it; closing any other
// way leaves nothing behind.
ZenBottomSheet {
    id: root

    signal finished(var recording)

    // The file the user picked, as a URL.
    property url file
    property bool _isSaving: false

    readonly property int _status: RecordingImportNotifier.status
    readonly property string view: _status === RecordingImportNotifier.Importing ? "importing"
                                 : _status === RecordingImportNotifier.TooLong ? "tooLong"
                                 : _status === RecordingImportNotifier.Failed ? "failed"
                                 : _status === RecordingImportNotifier.Ready ? "naming" : ""

    function begin() {
        RecordingImportNotifier.start(file)
        open()
    }

    // Also while the sheet still slides in: a file that fails at once shows
    // its button before the sheet has opened.
    function _cancel() {
        RecordingImportNotifier.cancel()
        if (visible)
            close()
    }

    // A blank name saves nothing. The library answers later: saved() with
    // the recording, or a new state that says why not.
    function _save() {
        if (_isSaving || nameField.text.trim() === "")
            return
        _isSaving = true
        RecordingImportNotifier.save(nameField.text)
    }
    Connections {
        target: RecordingImportNotifier
        function onStateChanged() { root._isSaving = false }
        function onSaved(recording) {
            root.finished(recording)
            root.close()
        }
    }

    on_StatusChanged: {
        if (_status === RecordingImportNotifier.Ready) {
            nameField.text = RecordingImportNotifier.suggestedName || RecordingsNotifier.nextDefaultName()
            Qt.callLater(nameField.takeFocus)
        }
    }
    // Whatever closes the sheet ends the import; a saved one is already idle.
    onClosed: RecordingImportNotifier.cancel()

    title: view === "naming" ? "Denumește înregistrarea" : "Importă fișier"
    dismissible: false

    component CentredText: ZenText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        width: parent.width

        Column {
            objectName: "importingView"
            width: parent.width
            visible: root.view === "importing"
            spacing: Theme.zen.spacingMd

            CentredText {
                text: "Se pregătește înregistrarea..."
                color: Theme.zen.textSecondary
            }
            ProgressBar {
                objectName: "importProgress"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 2 * Theme.zen.spacingLg
                from: 0
                to: 1
                value: RecordingImportNotifier.progress
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Progresul importului"
            }
            ZenButton {
                objectName: "importCancelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Anulează"
                textColor: Theme.zen.textSecondary
                Accessible.name: text
                onActivated: root._cancel()
            }
        }

        Column {
            objectName: "tooLongView"
            width: parent.width
            visible: root.view === "tooLong"
            spacing: Theme.zen.spacingMd

            CentredText {
                objectName: "tooLongText"
                text: RecordingImportNotifier.message
            }
            CentredText {
                text: "Poți păstra primele " + Counts.seconds(Math.round(RecordingSessionNotifier.maxDurationUs / 1000000)) + "."
                color: Theme.zen.textSecondary
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Theme.zen.spacingMd
                spacing: Theme.zen.spacingXs
                ZenButton {
                    objectName: "tooLongCancelButton"
                    text: "Anulează"
                    textColor: Theme.zen.textSecondary
                    Accessible.name: text
                    onActivated: root._cancel()
                }
                ZenButton {
                    objectName: "keepFirstPartButton"
                    text: "Păstrează primele " + Math.round(RecordingSessionNotifier.maxDurationUs / 1000000) + " s"
                    highlighted: true
                    Accessible.name: text
                    onActivated: RecordingImportNotifier.keepFirstPart()
                }
            }
        }

        Column {
            objectName: "failedView"
            width: parent.width
            visible: root.view === "failed"
            spacing: Theme.zen.spacingMd

            CentredText {
                objectName: "failedText"
                text: RecordingImportNotifier.message
            }
            ZenButton {
                objectName: "failedCloseButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Închide"
                Accessible.name: text
                onActivated: root._cancel()
            }
        }

        Column {
            objectName: "importNamingView"
            width: parent.width
            visible: root.view === "naming"
            spacing: Theme.zen.spacingMd

            CentredText {
                text: "Durată: " + DurationText.length(RecordingImportNotifier.durationUs)
                color: Theme.zen.textSecondary
            }
            CentredText {
                objectName: "importSaveFailureText"
                visible: text !== ""
                text: RecordingImportNotifier.message
                color: Theme.zen.error
            }
            RecordingNameField {
                id: nameField
                width: parent.width
                onSubmitted: root._save()
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.zen.spacingXs
                ZenButton {
                    objectName: "importNamingCancelButton"
                    text: "Anulează"
                    textColor: Theme.zen.textSecondary
                    Accessible.name: text
                    onActivated: root._cancel()
                }
                ZenButton {
                    objectName: "importSaveButton"
                    text: "Salvează"
                    highlighted: true
                    enabled: !root._isSaving
                    Accessible.name: text
                    onActivated: root._save()
                }
            }
        }
    }
}
