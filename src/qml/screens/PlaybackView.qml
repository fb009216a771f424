import QtQuick
import QtQuick.Layouts
import Vestrana

// The home page's view of a running session: the counter, what is being
// spoken, the progress, and stop and pause. Loaded when a session starts, so
// start-up does not load the types only a session shows. Held sideways, the
// buttons stand beside the session and the title gives its room to the text.
GridLayout {
    id: view

    required property HomeScreen home
    readonly property Item primary: pauseButton

    columns: home.landscape ? 2 : 1
    rowSpacing: view.home.gap
    columnSpacing: view.home.gap

    AppHeader {
        objectName: "playbackHeader"
        visible: !view.home.landscape
        Layout.columnSpan: view.columns
        Layout.fillWidth: true
        narrow: view.home.narrow
        topPadding: view.home.compact ? Theme.zen.spacingMd : Theme.zen.spacingXl
        Accessible.description: "sesiune în desfășurare"
    }

    // The running session, centred in the height the header and buttons leave.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: Math.min(parent.height, implicitHeight)
            spacing: view.home.compact ? Theme.zen.spacingLg : Theme.zen.spacingXl

            ZenCycleCounter {
                objectName: "cycleCounter"
                Layout.alignment: Qt.AlignHCenter
            }

            Loader {
                objectName: "formulaStatus"
                active: view.home._phase === PlaybackPhase.Formula
                        || view.home._phase === PlaybackPhase.ThanksgivingFormula
                visible: active
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                Layout.maximumHeight: item ? item.implicitHeight : 0
                sourceComponent: formulaStatus
            }

            ZenProgressDisplay {
                objectName: "progressDisplay"
                Layout.alignment: Qt.AlignHCenter
                visible: _shown && view.home._phase !== PlaybackPhase.ThanksgivingFormula
            }
        }
    }

    Grid {
        Layout.alignment: Qt.AlignCenter
        columns: view.home.landscape ? 1 : 2
        spacing: view.home.compact ? Theme.zen.spacingLg : Theme.zen.spacingXl
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        ZenStopButton {
            objectName: "stopButton"
            size: view.home.compact ? 48 : 56
            onTap: view.home._handleStopTap()
        }

        ZenPlayButton {
            id: pauseButton
            objectName: "pauseButton"
            size: view.home.playSize
            onTap: view.home._handlePlayPauseTap()
        }
    }

    ZenSoundFailureLine {
        objectName: "playbackFailureLine"
        Layout.columnSpan: view.columns
        Layout.fillWidth: true
        visible: view.home._soundFailed
        retryLabel: pauseButton.Accessible.name
    }

    // What is being spoken: the thanksgiving line, or the formula's name and
    // its scrolling text (a shorter panel when the height runs out).
    Component {
        id: formulaStatus

        ColumnLayout {
            spacing: Theme.zen.spacingSm
            // The formula being spoken as the session player names it; none
            // in the thanksgiving step or a music-only session.
            readonly property string formulaName: view.home._state.nowPlaying.formulaName
            readonly property bool named: formulaName !== ""

            ZenText {
                objectName: "formulaStatusText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: view.home._state.nowPlaying.heading
                color: Theme.zen.accent
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ZenText {
                objectName: "formulaName"
                visible: parent.named
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: parent.formulaName
                role: ZenText.LargeBody
                color: Theme.zen.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text.replace(/\n/g, " ")
            }

            Loader {
                active: parent.named
                visible: active
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Theme.zen.spacingSm
                Layout.minimumHeight: Math.min(96, Layout.preferredHeight)
                Layout.preferredHeight: item ? item.implicitHeight : 0
                Layout.maximumHeight: Layout.preferredHeight
                sourceComponent: ZenFormulaText { objectName: "formulaText" }
            }
        }
    }
}
