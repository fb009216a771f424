import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vestrana

// The sheet in which the user records a formula of their own: microphone
// access, up to a minute with pause and resume, then a name. The take is
// saved into the library unselected; finished(recording) reports it, and
// closing any other way reports nothing. It closes only through its own
// buttons, and every one of them leaves the take session idle. A take that
// is lost (the microphone or the disk failed) brings back the ready view with
// one line saying so, from which a new take can start.
ZenBottomSheet {
    id: root

    signal finished(var recording)

    property bool _isSaving: false
    property bool _permissionDenied: false
    property bool _isNaming: false
    property string _filePath: ""
    property real _recordedDurationUs: 0
    property real _volumeGain: 1.0
    property bool _stopping: false
    // Why the last take of this sheet was lost; empty when none was.
    property string _failure: ""

    readonly property var _session: RecordingSessionNotifier.state
    readonly property bool _recording: _session.status === RecordingSessionStatus.Recording
    readonly property string view: _permissionDenied ? "refusal"
                                 : _isNaming ? "naming"
                                 : _session.status === RecordingSessionStatus.Idle ? "ready" : "recorder"

    // The meter spans -60 to 0 dBFS; quieter reads as empty.
    readonly property real _meterFloorDbfs: -60
    readonly property var _levels: RecordingSessionNotifier.levels
    readonly property real _inputLevel: _levels.length > 0 ? _levels[_levels.length - 1] : -160
    readonly property int _meterPercent: Math.round(100 * Math.max(0, Math.min(1, 1 - _inputLevel / _meterFloorDbfs)))
    // 3 s of level samples (one every 200 ms) all below -50 dBFS.
    readonly property bool _hearsNothing: {
        const window = 15
        if (!_recording || _levels.length < window)
            return false
        for (let i = _levels.length - window; i < _levels.length; ++i) {
            if (_levels[i] >= -50)
                return false
        }
        return true
    }

    function _clock(us) {
        return RecordingsNotifier.clockText(us)
    }

    function _startRecording() {
        RecordingSessionNotifier.hasPermission((granted) => {
            if (!granted) {
                if (root.opened)
                    root._permissionDenied = true
                return
            }
            RecordingSessionNotifier.start((error) => {
                if (error)
                    return
                root._failure = ""
                root._filePath = RecordingSessionNotifier.state.filePath
            })
        })
    }

    function _togglePause() {
        if (_session.status === RecordingSessionStatus.Recording)
            RecordingSessionNotifier.pause()
        else if (_session.status === RecordingSessionStatus.Paused)
            RecordingSessionNotifier.resume()
    }

    function _stopRecording() {
        if (_stopping)
            return
        _stopping = true
        RecordingSessionNotifier.stop((result) => {
            root._stopping = false
            // A stop that can be tried again keeps the recorder view; a lost take
            // left the session idle with its error, which brings the ready view back.
            if (result.error)
                return
            root._recordedDurationUs = result.durationUs
            root._filePath = result.filePath || ""
            root._volumeGain = result.volumeGain
            nameField.text = RecordingsNotifier.nextDefaultName()
            if (root.opened)
                root._isNaming = true
        })
    }

    function _cancel() {
        const leave = () => {
            if (root.opened)
                root.close()
        }
        if (_session.status !== RecordingSessionStatus.Idle) {
            RecordingSessionNotifier.cancel(leave)
            return
        }
        // A stopped take that is not saved would stay on disk, listed nowhere.
        if (_isNaming && _filePath)
            RecordingSessionNotifier.discardFile(_filePath)
        leave()
    }

    function _saveRecording() {
        if (_isSaving || !nameField.text.trim() || !_filePath)
            return
        const saved = RecordingsNotifier.saveTake(nameField.text, _filePath, _recordedDurationUs, _volumeGain)
        if (saved === undefined) {
            // The take could not be kept and is gone; say so rather than pretend.
            _isNaming = false
            _filePath = ""
            _failure = "Înregistrarea nu a putut fi salvată."
            return
        }
        _isSaving = true
        finished(saved)
        close()
    }

    // The take ends at the limit: the session's clock stops there and the sheet stops it, after the frame.
    on_SessionChanged: {
        if (_recording && _session.elapsedUs >= RecordingSessionNotifier.maxDurationUs)
            Qt.callLater(_stopRecording)
        if (_session.status === RecordingSessionStatus.Idle && _session.error) {
            _failure = "Înregistrarea s-a întrerupt."
            _filePath = ""
        }
    }
    on_IsNamingChanged: if (_isNaming) Qt.callLater(nameField.takeFocus)
    // Microphones come and go while the app runs: the list is read on each opening.
    onAboutToShow: InputDeviceNotifier.refresh()

    title: view === "ready" ? "Înregistrare nouă"
         : view === "recorder" ? "Înregistrare"
         : view === "naming" ? "Denumește înregistrarea" : ""
    dismissible: false
    // Keeps the name field above an on-screen keyboard.
    bottomPadding: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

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
        activeFocusOnTab: selected || activeFocus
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
                      + root._clock(RecordingSessionNotifier.maxDurationUs) + ")."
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
                    onTap: root._startRecording()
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
                value: root._meterPercent
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Nivelul microfonului"
                Accessible.description: root._meterPercent + "%"
                // Follows the voice without flicker: the samples come every 200 ms.
                Behavior on value { NumberAnimation { duration: 150 } }
            }
            CentredText {
                objectName: "silenceHint"
                visible: root._hearsNothing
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
                    onTap: root._togglePause()
                }
                RecordingButton {
                    objectName: "stopButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    // A take needs more than a second before it can be kept.
                    visible: root._session.elapsedUs > 1000000
                    iconName: "stop"
                    caption: "Oprește"
                    tint: Theme.zen.error
                    onTap: root._stopRecording()
                }
            }
        }

        Column {
            objectName: "namingView"
            width: parent.width
            visible: root.view === "naming"
            spacing: Theme.zen.spacingMd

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
                onActivated: root.close()
            }
        }
    }
}
