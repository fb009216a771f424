import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vestrana

// The sheet in which the user records a formula of their own: microphone
// access, up to a minute with pause and resume, then a name. The take is
// saved into the library unselected; finished(recording) reports it, and
// closing any other way reports nothing. It closes only through its own
// buttons and Escape, and every one of them leaves the take session ready. A take that
// is lost (the microphone or the disk failed) brings back the ready view with
// one line saying so, from which a new take can start.
ZenBottomSheet {
    id: root

    signal finished(var recording)

    property bool _isSaving: false

    // The session holds the sheet's steps, the limit and the silence hint; the sheet shows them.
    readonly property var _session: RecordingSessionNotifier.state
    readonly property bool _recording: _session.status === RecordingSessionStatus.Recording
    readonly property string view: _session.step === RecordingStep.Refused ? "refusal"
                                 : _session.step === RecordingStep.Naming ? "naming"
                                 : _session.step === RecordingStep.Recorder ? "recorder" : "ready"
    // Why the last take was lost, did not start or could not be kept; empty when none.
    readonly property string _failure: _session.failureText

    function _clock(us) {
        return DurationText.clock(us)
    }

    // Every way out leaves the session ready: a take running or waiting for its name is discarded.
    function _cancel() {
        RecordingSessionNotifier.cancel(() => {
            if (root.visible)
                root.close()
        })
    }

    function _saveRecording() {
        if (_isSaving)
            return
        _isSaving = true
        // Undefined for a blank name (nothing happens) or a take the library could
        // not keep: the session says why, in the naming view while the take waits
        // to be saved again, else in the ready view.
        RecordingSessionNotifier.save(nameField.text, (saved) => {
            if (saved === undefined) {
                root._isSaving = false
                return
            }
            root.finished(saved)
            root.close()
        })
    }

    onViewChanged: {
        if (view === "naming") {
            nameField.text = _session.suggestedName
            Qt.callLater(nameField.takeFocus)
        }
    }
    // Microphones come and go while the app runs: the list is read on each opening.
    onAboutToShow: InputDeviceNotifier.refresh()

    title: view === "ready" ? "Înregistrare nouă"
         : view === "recorder" ? "Înregistrare"
         : view === "naming" ? "Denumește înregistrarea" : ""
    dismissible: false

    // Escape closes it as its own "Anulează" (or "Închide") does.
    Shortcut {
        sequence: "Escape"
        enabled: root.opened && !root._isSaving
        autoRepeat: false
        onActivated: root._cancel()
    }

    // A round action: a tinted circle with the icon, the caption under it.
    component RecordingButton: ZenPressable {
        id: button
        property string iconName
        property string caption
        property color tint

        implicitWidth: Math.max(72, captionText.implicitWidth)
        implicitHeight: circle.height + 6 + captionText.implicitHeight
        radius: 12
        Accessible.name: caption

        Rectangle {
            id: circle
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.12)
            border.width: 2
            border.color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.4)

            ZenIcon {
                anchors.centerIn: parent
                width: 28
                height: 28
                name: button.iconName
                color: button.tint
            }
        }
        ZenText {
            id: captionText
            anchors.top: circle.bottom
            anchors.topMargin: 6
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.caption
            role: ZenText.SmallBody
            color: button.tint
            Accessible.ignored: true
        }
    }

    // One microphone of the choice; the arrow keys choose as they move.
    component InputRow: FormulaOptionRow {
        property string deviceId
        selected: InputDeviceNotifier.state.activeId === deviceId
        selectOnArrow: true
        focusPolicy: selected || activeFocus ? Qt.TabFocus : Qt.NoFocus
        onTap: InputDeviceNotifier.choose(deviceId)
    }

    component CentredText: ZenText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Only the shown view takes room.
    Column {
        width: parent.width

        Column {
            objectName: "readyView"
            width: parent.width
            visible: root.view === "ready"
            spacing: Theme.zen.spacingLg

            CentredText {
                objectName: "failureText"
                visible: root._failure !== ""
                text: root._failure
                color: Theme.zen.error
            }
            CentredText {
                text: "Înregistrează propria formulă de binecuvântare (maxim "
                      + DurationText.length(RecordingSessionNotifier.maxDurationUs) + ")."
                color: Theme.zen.textSecondary
            }
            // With one microphone (or none) there is nothing to choose.
            Column {
                id: inputChoice
                objectName: "inputChoice"
                width: parent.width
                visible: InputDeviceNotifier.state.offered
                Accessible.role: Accessible.Grouping
                Accessible.name: "Microfon"

                ZenText {
                    x: Theme.zen.spacingMd
                    text: "Microfon"
                    role: ZenText.SmallBody
                    Accessible.ignored: true
                }
                InputRow {
                    objectName: "inputDefault"
                    width: parent.width
                    arrowScope: inputChoice
                    deviceId: ""
                    title: "Microfonul implicit al sistemului"
                }
                Repeater {
                    model: InputDeviceNotifier.state.devices
                    delegate: InputRow {
                        required property var modelData
                        objectName: "inputDevice"
                        width: inputChoice.width
                        arrowScope: inputChoice
                        deviceId: modelData.id
                        title: modelData.name
                    }
                }
            }
            RowLayout {
                width: parent.width
                RecordingButton {
                    objectName: "cancelButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    iconName: "close"
                    caption: "Anulează"
                    tint: Theme.zen.textSecondary
                    onTap: root._cancel()
                }
                RecordingButton {
                    objectName: "startButton"
                    // Hidden once the take starts: the focus moves to the button in its place.
                    focusReplacement: recorderPauseButton
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    iconName: "mic"
                    caption: "Începe"
                    tint: Theme.zen.error
                    onTap: RecordingSessionNotifier.start()
                }
            }
        }

        Column {
            objectName: "recorderView"
            width: parent.width
            visible: root.view === "recorder"
            spacing: Theme.zen.spacingMd

            // DejaVu Sans draws its digits at one width, so the clock does not jitter.
            CentredText {
                objectName: "elapsedText"
                text: root._clock(root._session.elapsedUs)
                size: 48
                font.weight: Font.Light
                color: root._recording ? Theme.zen.error : Theme.zen.textPrimary
            }
            CentredText {
                objectName: "remainingText"
                text: "Maxim " + root._clock(RecordingSessionNotifier.maxDurationUs - root._session.elapsedUs) + " rămas"
                role: ZenText.SmallBody
            }
            Row {
                objectName: "recordingIndicator"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root._recording
                spacing: Theme.zen.spacingXs
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.zen.error
                }
                ZenText {
                    objectName: "recordingText"
                    text: "Se înregistrează..."
                    color: Theme.zen.error
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            ProgressBar {
                objectName: "inputLevelMeter"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 2 * Theme.zen.spacingLg
                visible: root._recording
                from: 0
                to: 100
                value: root._session.levelPercent
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Nivelul microfonului"
                Accessible.description: root._session.levelPercent + "%"
                // Follows the voice without flicker: the samples come every 200 ms.
                Behavior on value { NumberAnimation { duration: 150 } }
            }
            CentredText {
                objectName: "silenceHint"
                visible: root._recording && root._session.hearsNothing
                text: "Nu se aude nimic. Verifică microfonul."
                role: ZenText.SmallBody
                color: Theme.zen.textSecondary
            }
            CentredText {
                objectName: "pausedText"
                visible: !root._recording
                text: "Pauză"
                color: Theme.zen.textSecondary
            }
            RowLayout {
                width: parent.width
                RecordingButton {
                    objectName: "cancelButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    iconName: "close"
                    caption: "Anulează"
                    tint: Theme.zen.textSecondary
                    onTap: root._cancel()
                }
                RecordingButton {
                    id: recorderPauseButton
                    objectName: "pauseButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    iconName: root._recording ? "pause" : "mic"
                    caption: root._recording ? "Pauză" : "Continuă"
                    tint: Theme.zen.accent
                    onTap: RecordingSessionNotifier.togglePause()
                }
                RecordingButton {
                    objectName: "stopButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    visible: root._session.canStop
                    iconName: "stop"
                    caption: "Oprește"
                    tint: Theme.zen.error
                    onTap: RecordingSessionNotifier.stop()
                }
            }
        }

        Column {
            objectName: "namingView"
            width: parent.width
            visible: root.view === "naming"
            spacing: Theme.zen.spacingMd

            CentredText {
                objectName: "saveFailureText"
                visible: root._failure !== ""
                text: root._failure
                color: Theme.zen.error
            }
            RecordingNameField {
                id: nameField
                width: parent.width
                onSubmitted: root._saveRecording()
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.zen.spacingXs
                ZenButton {
                    objectName: "namingCancelButton"
                    text: "Anulează"
                    textColor: Theme.zen.textSecondary
                    Accessible.name: text
                    onActivated: root._cancel()
                }
                ZenButton {
                    objectName: "saveButton"
                    text: "Salvează"
                    highlighted: true
                    enabled: !root._isSaving
                    Accessible.name: text
                    onActivated: root._saveRecording()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: root._isSaving
                        running: visible
                    }
                }
            }
        }

        Column {
            objectName: "refusalView"
            width: parent.width
            visible: root.view === "refusal"
            spacing: Theme.zen.spacingMd

            ZenIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                name: "micOff"
                color: Theme.zen.error
            }
            CentredText {
                text: "Acces la microfon refuzat"
            }
            CentredText {
                text: "Permite accesul la microfon din setările de confidențialitate sau de sunet ale sistemului pentru a înregistra formule."
                color: Theme.zen.textSecondary
            }
            ZenButton {
                objectName: "closeButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Închide"
                Accessible.name: text
                onActivated: root._cancel()
            }
        }
    }
}
