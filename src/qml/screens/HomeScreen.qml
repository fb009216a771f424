import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vestrana

// The application's page, in one of three views chosen by the player's latest
// state: idle (the session set-up and the play button), playback (the running
// session with pause, resume and stop) and completion. Everything shown comes
// from the state holders; every change goes through them.
Page {
    id: root
    objectName: "homeScreen"

    readonly property var config: SessionConfigNotifier.state

    enum View { Idle, Playback, Completion }

    // No state yet reads as idle.
    readonly property var _state: PlaybackStateHolder.state
    readonly property var _phase: _state.phase
    readonly property int view: _phase === PlaybackPhase.Complete ? HomeScreen.Completion
                              : _phase === PlaybackPhase.Idle ? HomeScreen.Idle : HomeScreen.Playback

    // The player failed and holds the session (or never got it started): no
    // sound comes until the user tries again. A session that still plays is
    // not held, whatever else its last state says, and a start refused before
    // anything was accepted (no cycles held) is no sound failure.
    readonly property bool _soundFailed: _state.errorMessage !== "" && !_state.isPlaying
                                         && _state.totalCycles > 0
    // Set by a new attempt or a changed set-up, cleared by the player's next
    // state: the line answers the latest try, never an earlier one.
    property bool _failureAnswered: false
    Connections {
        target: PlaybackStateHolder
        function onStateChanged() { root._failureAnswered = false }
    }
    Connections {
        target: SessionConfigNotifier
        function onStateChanged() { root._failureAnswered = true }
    }

    // Layout classes from the space the body gets inside the side margins.
    // A wide desktop window keeps a phone-like column in its middle.
    // A window wider than tall and short (a phone held sideways) puts the
    // session's buttons beside the content instead of under it.
    readonly property bool landscape: width > height && height > 0 && height < 560
    readonly property bool compact: height > 0 && height < 750
    readonly property real playSize: compact ? 80 : 100
    readonly property real bodyWidth: Math.min(width - 2 * Theme.zen.spacingLg, 560)
    readonly property bool narrow: bodyWidth < 340
    readonly property real gap: compact ? Theme.zen.spacingMd : Theme.zen.spacingLg

    // Starts a session with the configuration as it is now; the player's next
    // published state moves the page on. A configured recording that is no
    // longer in the library is cleared instead, and nothing starts.
    function _handlePlayTap() {
        _failureAnswered = true
        PlaybackControls.startConfiguredSession()
    }

    // What the buttons and keys may do now: one rule, which the desktop's media controls read too.
    readonly property var _commands: PlaybackStateHolder.commands

    function _handlePlayPauseTap() {
        if (_commands.pause)
            PlaybackControls.pause()
        else if (_commands.resume)
            PlaybackControls.resume()
    }

    function _handleStopTap() {
        PlaybackControls.stop()
    }

    function _showDurationPicker() {
        durationSheet.open()
    }

    function _showRepetitionsPicker() {
        repetitionsSheet.open()
    }

    // The other pages load on their first opening: start-up does not load
    // what only they use (the file dialogs' module).
    function _push(page) {
        if (root.StackView.view)
            root.StackView.view.push(Qt.resolvedUrl(page))
    }

    function _showJournal() {
        _push("JournalScreen.qml")
    }

    function _showFormulaPicker() {
        _push("FormulaSelectionScreen.qml")
    }

    background: Rectangle { color: Theme.zen.background }

    // Keyboard: Space pauses or resumes, Escape asks to stop or does what
    // "Înapoi" does. Only while this page is on top, so Escape still closes the
    // formula screen, sheets and dialogs.
    readonly property bool _onTop: !StackView.view || StackView.status === StackView.Active

    // A focused button takes Space itself (ZenPressable, ZenButton): this
    // pause is for when no button has the focus.
    Shortcut {
        sequence: "Space"
        enabled: root._onTop && root.view === HomeScreen.Playback && (root._commands.pause || root._commands.resume)
        autoRepeat: false
        onActivated: root._handlePlayPauseTap()
    }

    // The media keys of the keyboard, pressed in the window.
    function _handleMediaPlay() {
        if (_commands.play)
            _handlePlayTap()
        else if (_commands.resume)
            PlaybackControls.resume()
    }

    function _handleMediaToggle() {
        if (_commands.play)
            _handlePlayTap()
        else
            _handlePlayPauseTap()
    }

    Shortcut {
        sequences: ["Media Play"]
        enabled: root._onTop
        autoRepeat: false
        onActivated: root._handleMediaPlay()
    }

    Shortcut {
        sequences: ["Toggle Media Play/Pause"]
        enabled: root._onTop
        autoRepeat: false
        onActivated: root._handleMediaToggle()
    }

    Shortcut {
        sequences: ["Media Pause"]
        enabled: root._onTop && root._commands.pause
        autoRepeat: false
        onActivated: PlaybackControls.pause()
    }

    // Stop does what the stop button or "Înapoi" does, where they are offered.
    Shortcut {
        sequences: ["Media Stop"]
        enabled: root._onTop && root._commands.stop
        autoRepeat: false
        onActivated: root._handleStopTap()
    }

    // Escape goes back from the completion view; mid-session it asks first,
    // as closing the window does: one stray key never ends a session.
    Shortcut {
        sequence: "Escape"
        enabled: root._onTop && root._commands.stop
        autoRepeat: false
        onActivated: {
            if (root.view === HomeScreen.Completion)
                root._handleStopTap()
            else
                stopDialog.open()
        }
    }

    // Keyboard users keep their place: when the view holding the focus goes
    // away, the new view's main button takes it. Mouse users get no focus mark.
    property bool _keyboardInPage: false
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const f = root.Window.activeFocusItem
            if (f && f.activeFocusOnTab)
                root._keyboardInPage = root._contains(f)
        }
    }
    onViewChanged: {
        // A session that ended meanwhile leaves nothing to stop.
        if (view !== HomeScreen.Playback)
            stopDialog.close()
        if (_keyboardInPage)
            Qt.callLater(_focusView)
    }

    function _contains(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }

    function _focusView() {
        if (view === HomeScreen.Idle)
            idlePlayButton.forceActiveFocus()
        else if (view === HomeScreen.Playback && playbackView.item)
            playbackView.item.primary.forceActiveFocus()
        else if (view === HomeScreen.Completion && completionView.item)
            completionView.item.focusBackButton()
    }

    // Where the set-up's column reaches under the corner buttons (upright, up
    // to a desktop's width), its scrolling area starts below them: nothing
    // scrolls under them. A pixel of rounding is no collision.
    readonly property real _cornerLeft: reminderButton.visible ? reminderButton.x : soundButton.x
    // Held sideways, the set-up's column is the left one of two: what counts
    // is where its content ends.
    readonly property bool _columnUnderCorner: landscape ? idleView.x + scroller.x + idle.x + idle.width > _cornerLeft + 1
                                                         : (width + bodyWidth) / 2 > _cornerLeft + 1

    // The daily reminder's settings, from the idle view's corner, first on the Tab path as it stands
    // leftmost.
    ZenPressable {
        id: reminderButton
        objectName: "reminderButton"
        z: 1
        visible: root.view === HomeScreen.Idle
        anchors.top: parent.top
        anchors.right: soundButton.left
        anchors.margins: Theme.zen.spacingSm
        implicitWidth: 48
        implicitHeight: 48
        radius: 24
        ripple: true
        text: "Memento"
        onTap: reminderSheet.open()

        ZenIcon {
            anchors.centerIn: parent
            name: "bell"
            color: Theme.zen.textSecondary
        }
    }

    // The mix, from the idle view and during a session. Above the views, which
    // span the whole page and would otherwise take its clicks.
    ZenPressable {
        id: soundButton
        objectName: "soundButton"
        z: 1
        visible: root.view === HomeScreen.Idle || root.view === HomeScreen.Playback
        anchors.top: parent.top
        anchors.right: root.view === HomeScreen.Idle ? aboutButton.left : parent.right
        anchors.margins: Theme.zen.spacingSm
        implicitWidth: 48
        implicitHeight: 48
        radius: 24
        ripple: true
        text: "Sunet"
        onTap: soundSheet.open()

        ZenIcon {
            anchors.centerIn: parent
            name: "volume"
            color: Theme.zen.textSecondary
        }
    }

    // The About page, from the idle view's corner.
    ZenPressable {
        id: aboutButton
        objectName: "aboutButton"
        z: 1
        visible: root.view === HomeScreen.Idle
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.zen.spacingSm
        implicitWidth: 48
        implicitHeight: 48
        radius: 24
        ripple: true
        text: "Despre Vestrana"
        onTap: root._push("AboutScreen.qml")

        ZenIcon {
            anchors.centerIn: parent
            name: "info"
            color: Theme.zen.textSecondary
        }
    }

    // Upright, the set-up over the play button; held sideways, side by side.
    // The scrolling area spans the page, so its scroll bar runs along the
    // window's edge and not over the set-up.
    GridLayout {
        id: idleView
        objectName: "idleView"
        visible: root.view === HomeScreen.Idle
        anchors.fill: parent
        anchors.topMargin: root._columnUnderCorner ? soundButton.y + soundButton.height : 0
        anchors.rightMargin: root.landscape ? Theme.zen.spacingLg : 0
        anchors.bottomMargin: root.compact ? Theme.zen.spacingLg : Theme.zen.spacingXl
        columns: root.landscape ? 2 : 1
        rowSpacing: root.gap
        columnSpacing: root.gap

        ZenFlickable {
            id: scroller
            objectName: "idleScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: idle.implicitHeight

            Column {
                id: idle
                // The width the layout gives the scroller, known before the
                // layout's first pass: the texts are laid out once, not twice.
                width: root.landscape ? Math.min(idleView.width - root.playSize - root.gap - 2 * Theme.zen.spacingLg, 560)
                                      : root.bodyWidth
                x: (scroller.width - width) / 2
                // Centred in the space above the play button while it fits.
                y: Math.max(0, (scroller.height - implicitHeight) / 2)
                topPadding: root._columnUnderCorner ? 0 : root.compact ? Theme.zen.spacingMd : Theme.zen.spacingXl
                bottomPadding: Theme.zen.spacingSm
                spacing: root.gap

                AppHeader {
                    id: header
                    objectName: "header"
                    width: parent.width
                    narrow: root.narrow
                    Accessible.description: "aplicație pentru vestrana"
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
                        value: FormulaCatalogue.displayValue(root.config.formulaId, root.config.isMale,
                                                             RecordingsNotifier.recordings)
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

                JournalButton {
                    objectName: "journalButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onTap: root._showJournal()
                }
            }
        }

        ZenPlayButton {
            id: idlePlayButton
            objectName: "playButton"
            Layout.alignment: Qt.AlignCenter
            size: root.playSize
            onTap: root._handlePlayTap()
        }

        ZenSoundFailureLine {
            objectName: "idleFailureLine"
            Layout.fillWidth: true
            Layout.columnSpan: idleView.columns
            visible: root._soundFailed && !root._failureAnswered
            retryLabel: idlePlayButton.Accessible.name
        }
    }

    Loader {
        id: playbackView
        objectName: "playbackView"
        active: root.view === HomeScreen.Playback
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.bodyWidth
        anchors.bottomMargin: root.compact ? Theme.zen.spacingLg : Theme.zen.spacingXl
        // Loaded by URL: the page's first frame does not load what only a session shows.
        Component.onCompleted: setSource("PlaybackView.qml", { home: root })
    }

    Loader {
        id: completionView
        objectName: "completionView"
        active: root.view === HomeScreen.Completion
        anchors.fill: parent
        Component.onCompleted: setSource("../components/ZenSessionComplete.qml", { objectName: "sessionComplete" })
    }

    // What the session is doing now, in words, as the session player says it:
    // a status line whose name changes with each step and at the end, so a
    // screen reader announces it.
    readonly property string statusText: _state.nowPlaying.announcement

    Item {
        objectName: "statusLine"
        visible: root.statusText !== ""
        width: 1
        height: 1
        Accessible.role: Accessible.StatusBar
        Accessible.name: root.statusText
    }

    // The sheets and the wheel are made on their first opening, not at start.
    ZenLazyPopup {
        id: soundSheet
        host: root
        source: Qt.resolvedUrl("../components/SoundSheet.qml")
        properties: ({ objectName: "soundSheet" })
    }

    ZenLazyPopup {
        id: reminderSheet
        host: root
        source: Qt.resolvedUrl("../components/ReminderSheet.qml")
        properties: ({ objectName: "reminderSheet" })
    }

    ZenLazyPopup {
        id: durationSheet
        host: root
        source: Qt.resolvedUrl("../components/DurationSheet.qml")
        properties: ({ objectName: "durationSheet" })
    }

    ZenLazyPopup {
        id: repetitionsSheet
        host: root
        source: Qt.resolvedUrl("../components/RepetitionsSheet.qml")
        properties: ({ objectName: "repetitionsSheet" })
        onMade: (sheet) => {
            // The wheel hands the focus back to what opened the sheet.
            sheet.customChosen.connect((returnFocus) => { customPicker.make().returnFocus = returnFocus })
            sheet.customWanted.connect(() => customPicker.make().openWith(root.config.repetitions))
        }
    }

    // The question closing the window asks, for a stop from the keyboard.
    ZenLazyPopup {
        id: stopDialog
        host: root
        source: Qt.resolvedUrl("../components/CloseSessionDialog.qml")
        properties: ({ objectName: "stopSessionDialog", confirmText: "Oprește" })
        onMade: (dialog) => dialog.accepted.connect(() => root._handleStopTap())
    }

    ZenLazyPopup {
        id: customPicker
        host: root
        source: Qt.resolvedUrl("../components/CustomRepetitionsPicker.qml")
        properties: ({ objectName: "customRepetitionsPicker" })
        onMade: (picker) => picker.confirmed.connect((value) => SessionConfigNotifier.updateRepetitions(value))
    }
}
