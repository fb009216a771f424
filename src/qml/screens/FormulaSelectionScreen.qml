import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vestrana

// Chooses what is spoken in each cycle: nothing, a built-in formula or one of
// the user's recordings, and the gender that picks each formula's variant.
// A choice is stored at once and closes the page; back closes it unchanged.
Page {
    id: root
    objectName: "formulaSelectionScreen"

    readonly property var config: SessionConfigNotifier.state
    // Whether a shown row carries the configured choice; without one the
    // music-only row is the list's Tab stop.
    readonly property bool _choiceShown: !config.hasFormula
        || FormulaCatalogue.formulasFor(config.isMale).some((f) => f.id === config.formulaId)
        || RecordingsNotifier.recordings.some((r) => r.id === config.formulaId)

    function _choose(formulaId) {
        if (formulaId)
            SessionConfigNotifier.updateFormula(formulaId)
        else
            SessionConfigNotifier.clearFormula()
        _close()
    }

    function _close() {
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    // The sheet adds what it saves to the library; the list shows it, unselected.
    // Made for one opening, it goes when it closes. Connected to its own
    // destroy rather than to a function that looks destroy up on it: a sheet
    // that goes with its page (popped while the sheet closes, or the window
    // torn down) reports closed while it is being deleted, when nothing can be
    // looked up on it any more.
    function _showRecordingDialog() {
        const dialog = recordingDialog.createObject(root)
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    Component {
        id: recordingDialog
        RecordingDialog { objectName: "recordingDialog" }
    }

    // The desktop's file chooser (the portal's where there is one); the sheet
    // carries the picked file through the import.
    function _showImportChooser() {
        importChooser.open()
    }

    function _importFile(file) {
        const dialog = importDialog.createObject(root, { file: file })
        dialog.closed.connect(dialog.destroy)
        dialog.begin()
    }

    FileDialog {
        id: importChooser
        objectName: "importChooser"
        title: "Alege un fișier audio"
        fileMode: FileDialog.OpenFile
        currentFolder: RecordingImportNotifier.startFolder
        nameFilters: ["Fișiere audio (*.mp3 *.m4a *.aac *.ogg *.oga *.opus *.flac *.wav *.mp4 *.mkv *.webm *.mov)",
                      "Toate fișierele (*)"]
        onAccepted: root._importFile(selectedFile)
        // Qt's own chooser is a dialog like the app's: the page beneath leaves
        // the accessibility tree, and its controls answer a screen reader's press.
        property bool _modalCounted: false
        onVisibleChanged: {
            ZenModal.track(importChooser, visible)
            if (visible)
                QtDialogAccess.watch(root.Overlay.overlay)
        }
        Component.onDestruction: ZenModal.track(importChooser, false)
    }

    Component {
        id: importDialog
        ImportRecordingDialog { objectName: "importDialog" }
    }

    RenameRecordingDialog {
        id: renameDialog
        objectName: "renameDialog"
    }

    // A deleted row takes its options button with it: the focus goes to the first row.
    DeleteRecordingDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        fallbackFocus: musicOnlyRow
    }

    focus: true
    Keys.onEscapePressed: _close()
    Keys.onBackPressed: _close()
    // Opened from the keyboard, the chosen row takes the focus: the arrows
    // and Enter work at once. Known as the page comes in, while the control
    // that opened it still holds the focus.
    property bool _fromKeyboard: false
    StackView.onActivating: _fromKeyboard = ZenFocus.keyboardHeld(Window.window)
    StackView.onActivated: {
        if (!_fromKeyboard || !ZenFocus.focusFirstIn(choices))
            forceActiveFocus()
    }

    background: Rectangle { color: Theme.zen.background }

    header: Item {
        implicitHeight: 64

        ZenBackButton {
            id: back
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: Theme.zen.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            onTap: root._close()
        }

        ZenText {
            anchors.left: back.right
            anchors.leftMargin: Theme.zen.spacingSm
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Formulă"
            role: ZenText.MediumTitle
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    component Divider: Rectangle {
        x: Theme.zen.spacingMd
        width: parent.width - 2 * Theme.zen.spacingMd
        height: 1
        color: Theme.zen.border
        Accessible.ignored: true
    }

    ZenFlickable {
        id: scroller
        objectName: "formulaList"
        anchors.fill: parent
        contentHeight: list.implicitHeight

        Column {
            id: list
            objectName: "formulaColumn"
            // On a wide window, the column home and the journal keep in the
            // middle (the rows pad their texts by spacingMd).
            width: Math.min(scroller.width - 2 * Theme.zen.spacingSm, 560 + 2 * Theme.zen.spacingMd)
            x: (scroller.width - width) / 2
            bottomPadding: Theme.zen.spacingXl

            // One radio group: music only, the formulas and the recordings. It is
            // one Tab stop (the selected row); the arrow keys move among the rows.
            Column {
                id: choices
                objectName: "choices"
                width: parent.width
                Accessible.role: Accessible.Grouping
                Accessible.name: "Formulă"

                FormulaOptionRow {
                    id: musicOnlyRow
                    objectName: "musicOnlyOption"
                    width: parent.width
                    title: "Fără formulă"
                    subtitle: "Doar muzica de binecuvântare"
                    selected: !root.config.hasFormula
                    arrowScope: choices
                    focusPolicy: selected || activeFocus || !root._choiceShown ? Qt.TabFocus : Qt.NoFocus
                    onTap: root._choose("")
                }

                Divider {}

                Repeater {
                    model: FormulaCatalogue.formulasFor(root.config.isMale)

                    delegate: Column {
                        id: entry
                        required property var modelData
                        width: list.width

                        FormulaOptionRow {
                            objectName: "formulaOption"
                            readonly property string formulaId: entry.modelData.id
                            width: parent.width
                            // The short names carry line breaks for the home tile; a row shows one line.
                            title: entry.modelData.shortName(root.config.isMale).replace(/\n/g, " ")
                            subtitle: entry.modelData.title(root.config.isMale)
                            selected: entry.modelData.id === root.config.formulaId
                            arrowScope: choices
                            focusPolicy: selected || activeFocus ? Qt.TabFocus : Qt.NoFocus
                            onTap: root._choose(formulaId)
                        }

                        Divider {}
                    }
                }

                Column {
                    objectName: "recordingsSection"
                    width: parent.width
                    spacing: Theme.zen.spacingXs

                    // The caption beside its buttons while both fit on one line, else above them.
                    Item {
                        id: recordingsHeader
                        readonly property bool stacked: caption.implicitWidth + Theme.zen.spacingSm + actions.width
                                                        > width - 2 * Theme.zen.spacingMd
                        width: parent.width
                        implicitHeight: stacked ? Theme.zen.spacingSm + caption.implicitHeight + actions.height
                                                : Math.max(caption.implicitHeight, 32) + 2 * Theme.zen.spacingSm

                        ZenText {
                            id: caption
                            anchors.left: parent.left
                            anchors.leftMargin: Theme.zen.spacingMd
                            y: recordingsHeader.stacked ? Theme.zen.spacingSm
                                                        : (parent.height - height) / 2
                            text: "ÎNREGISTRĂRILE MELE"
                            role: ZenText.SmallBody
                            size: 12
                            font.letterSpacing: 1.5
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }

                        // Both absent, not greyed, once the library is full. Slim
                        // pills, each answering a thumb across 44 px.
                        Row {
                            id: actions
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.zen.spacingMd
                            y: recordingsHeader.stacked ? caption.y + caption.height
                                                        : (parent.height - height) / 2
                            spacing: Theme.zen.spacingXs

                            ZenPressable {
                                id: importButton
                                objectName: "importRecordingButton"
                                visible: RecordingsNotifier.canAddMore
                                width: importText.implicitWidth + 2 * Theme.zen.spacingSm
                                height: 44
                                verticalInset: 6
                                radius: 16
                                pressedScale: 0.95
                                tintWhenPressed: true
                                Accessible.name: "Importă fișier"
                                onTap: root._showImportChooser()

                                Rectangle {
                                    anchors.fill: parent
                                    anchors.topMargin: parent.verticalInset
                                    anchors.bottomMargin: parent.verticalInset
                                    radius: parent.radius
                                    color: Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0.12)
                                }
                                ZenText {
                                    id: importText
                                    anchors.centerIn: parent
                                    text: "Importă fișier"
                                    role: ZenText.SmallBody
                                    color: Theme.zen.accent
                                    font.weight: Font.Medium
                                    Accessible.ignored: true
                                }
                            }

                            ZenPressable {
                                id: newButton
                                objectName: "newRecordingButton"
                                visible: RecordingsNotifier.canAddMore
                                width: newContent.implicitWidth + 2 * Theme.zen.spacingSm
                                height: 44
                                verticalInset: 6
                                radius: 16
                                pressedScale: 0.95
                                tintWhenPressed: true
                                Accessible.name: "+ Nou"
                                Accessible.description: "Adaugă înregistrare nouă"
                                onTap: root._showRecordingDialog()

                                Rectangle {
                                    anchors.fill: parent
                                    anchors.topMargin: parent.verticalInset
                                    anchors.bottomMargin: parent.verticalInset
                                    radius: parent.radius
                                    color: Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0.12)
                                }
                                Row {
                                    id: newContent
                                    anchors.centerIn: parent
                                    spacing: 4
                                    ZenIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 16
                                        height: 16
                                        name: "plus"
                                        color: Theme.zen.accent
                                    }
                                    ZenText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Nou"
                                        role: ZenText.SmallBody
                                        color: Theme.zen.accent
                                        font.weight: Font.Medium
                                        Accessible.ignored: true
                                    }
                                }
                            }
                        }
                    }

                    ZenText {
                        objectName: "noRecordingsText"
                        visible: RecordingsNotifier.recordings.length === 0
                        width: parent.width
                        leftPadding: Theme.zen.spacingMd
                        rightPadding: Theme.zen.spacingMd
                        bottomPadding: Theme.zen.spacingMd
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "Nicio înregistrare. Apasă „+ Nou” pentru a înregistra o formulă."
                        role: ZenText.SmallBody
                        font.italic: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Repeater {
                        model: RecordingsNotifier.recordings

                        delegate: RecordingListTile {
                            required property var modelData
                            objectName: "recordingTile"
                            width: list.width
                            recording: modelData
                            isSelected: modelData.id === root.config.formulaId
                            optionScope: choices
                            tabStop: isSelected
                            onTap: root._choose(modelData.id)
                            // The menu is gone by the time a dialog opens: the dialog
                            // gives the focus back to the options button.
                            onRenameRequested: {
                                renameDialog.returnFocus = optionsButton
                                renameDialog.openFor(modelData.id, modelData.name)
                            }
                            onDeleteRequested: {
                                deleteDialog.returnFocus = optionsButton
                                deleteDialog.openFor(modelData.id, modelData.name)
                            }
                        }
                    }
                }
            }

            Divider {}

            Column {
                objectName: "genderBlock"
                width: parent.width
                topPadding: Theme.zen.spacingLg
                spacing: Theme.zen.spacingMd

                // The two genders as a radio group named by its label.
                Item {
                    id: genderRow
                    objectName: "genderToggle"

                    anchors.horizontalCenter: parent.horizontalCenter
                    width: genderContent.implicitWidth + 2 * Theme.zen.spacingSm
                    height: genderContent.implicitHeight + 2 * Theme.zen.spacingXs

                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Sunt:"

                    Row {
                        id: genderContent
                        anchors.centerIn: parent
                        spacing: Theme.zen.spacingMd

                        ZenText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Sunt:"
                            color: Theme.zen.textSecondary
                            Accessible.ignored: true
                        }
                        // The segment named is chosen; the one already chosen stays.
                        ZenSegmentedToggle {
                            objectName: "genderSegments"
                            isMale: root.config.isMale
                            onChosen: (male) => {
                                if (male !== root.config.isMale)
                                    SessionConfigNotifier.toggleGender()
                            }
                        }
                    }
                }

                ZenText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Formulele sunt adaptate la genul\ncelui/celei care face binecuvântarea"
                    role: ZenText.SmallBody
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
