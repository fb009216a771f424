import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vestrana

// The application's page. Idle: the session set-up and the play button.
// Everything shown comes from the state holders; every change goes through them.
Page {
    id: root
    objectName: "homeScreen"

    readonly property var config: SessionConfigNotifier.state

    // Layout classes from the space the body gets inside the side margins.
    // A wide desktop window keeps a phone-like column in its middle.
    readonly property real bodyWidth: Math.min(width - 2 * Theme.zen.spacingLg, 560)
    readonly property bool compact: height > 0 && height < 750
    readonly property bool narrow: bodyWidth < 340
    readonly property real gap: compact ? Theme.zen.spacingMd : Theme.zen.spacingLg

    // Starts a session; the session player is not wired in yet.
    function _handlePlayTap() {
    }

    function _showDurationPicker() {
        durationSheet.open()
    }

    function _showRepetitionsPicker() {
        repetitionsSheet.open()
    }

    function _showFormulaPicker() {
        if (root.StackView.view)
            root.StackView.view.push(formulaScreen)
    }

    background: Rectangle { color: Theme.zen.background }

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.bodyWidth
        anchors.bottomMargin: root.compact ? Theme.zen.spacingLg : Theme.zen.spacingXl
        spacing: root.gap

        ZenFlickable {
            id: scroller
            objectName: "idleScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: idle.implicitHeight

            Column {
                id: idle
                width: scroller.width
                // Centred in the space above the play button while it fits.
                y: Math.max(0, (scroller.height - implicitHeight) / 2)
                topPadding: root.compact ? Theme.zen.spacingMd : Theme.zen.spacingXl
                bottomPadding: Theme.zen.spacingSm
                spacing: root.gap

                ZenText {
                    id: header
                    objectName: "header"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "VESTRANA"
                    role: ZenText.LargeTitle
                    font.letterSpacing: root.narrow ? 2 : 4
                    // Shrink to the width, never grow.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    Accessible.role: Accessible.Heading
                    Accessible.name: "Vestrana - aplicație pentru vestrana"
                }

                ZenTimeDisplay {
                    objectName: "timeDisplay"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onTap: root._showDurationPicker()
                }

                Row {
                    width: parent.width
                    spacing: Theme.zen.spacingMd

                    ZenValueSelector {
                        objectName: "repetitionsTile"
                        width: (parent.width - parent.spacing) / 2
                        value: root.config.repetitions + "\u00d7"
                        label: "REPETĂRI"
                        onTap: root._showRepetitionsPicker()
                    }

                    ZenValueSelector {
                        objectName: "formulaTile"
                        width: (parent.width - parent.spacing) / 2
                        value: FormulaCatalogue.displayValue(root.config.formulaId, root.config.isMale)
                        label: "FORMULĂ SPECIALĂ"
                        valueColor: value === FormulaCatalogue.noFormula ? Theme.zen.textSecondary : Theme.zen.accent
                        onTap: root._showFormulaPicker()
                    }
                }

                ZenToggleGroup {
                    objectName: "switches"
                    width: parent.width
                    // Each row asks for the inverse; the holder flips its own flag.
                    items: [
                        ZenToggleItem {
                            label: "Gong"
                            value: root.config.bellEnabled
                            onChanged: SessionConfigNotifier.toggleBell()
                        },
                        ZenToggleItem {
                            label: "Muzică de fundal"
                            value: !root.config.silentModeEnabled
                            onChanged: SessionConfigNotifier.toggleSilentMode()
                        },
                        ZenToggleItem {
                            label: "Formulă de mulțumire"
                            value: root.config.thanksgivingFormulaEnabled
                            onChanged: SessionConfigNotifier.toggleThanksgivingFormula()
                        }
                    ]
                }
            }
        }

        ZenPlayButton {
            objectName: "playButton"
            Layout.alignment: Qt.AlignHCenter
            size: root.compact ? 80 : 100
            onPressed: root._handlePlayTap()
        }
    }

    Component {
        id: formulaScreen
        FormulaSelectionScreen {}
    }

    ZenBottomSheet {
        id: durationSheet
        objectName: "durationSheet"
        title: "Alege durata"

        DurationPickerContent {
            width: parent.width
            selectedDurationUs: root.config.cycleDurationUs
            onSelected: (durationUs) => {
                SessionConfigNotifier.updateDurationUs(durationUs)
                durationSheet.close()
            }
        }
    }

    ZenBottomSheet {
        id: repetitionsSheet
        objectName: "repetitionsSheet"
        title: "Repetări"

        // The wheel opens once the sheet is gone, never on top of it.
        property bool customRequested: false
        onClosed: {
            if (!customRequested)
                return
            customRequested = false
            customPicker.openWith(root.config.repetitions)
        }

        RepetitionsPickerContent {
            width: parent.width
            currentValue: root.config.repetitions
            onSelected: (value) => {
                SessionConfigNotifier.updateRepetitions(value)
                repetitionsSheet.close()
            }
            onCustomTap: {
                repetitionsSheet.customRequested = true
                repetitionsSheet.close()
            }
        }
    }

    CustomRepetitionsPicker {
        id: customPicker
        objectName: "customRepetitionsPicker"
        onConfirmed: (value) => SessionConfigNotifier.updateRepetitions(value)
    }
}
