import QtQuick
import Vestrana

// The words of the formula being spoken, scrolled once from top to bottom at
// the pace of the recitation (the catalogue's spoken length, not the audio
// file's). A pause freezes the text where it stands; it stays there until the
// next cycle's formula brings a new instance that starts from the top.
Item {
    id: root

    readonly property var _config: SessionConfigNotifier.state
    readonly property bool _isRecording: FormulaCatalogue.isRecordingId(_config.formulaId)
    readonly property var _formula: _isRecording ? undefined : FormulaCatalogue.formulaById(_config.formulaId)
    readonly property bool _hasFormula: _formula !== undefined && _formula !== null

    // The words around it, as the session player names what it speaks.
    readonly property var _nowPlaying: PlaybackStateHolder.state.nowPlaying

    readonly property string text: _hasFormula ? _formula.text(_config.isMale) : ""
    readonly property real spokenDurationMs: _hasFormula
        ? (_config.isMale ? _formula.durationMaleUs : _formula.durationFemaleUs) / 1000 : 0

    property bool _autoScrollStarted: false
    property bool _wasPaused: false
    // Out of sight the scroll holds still (a running animation would wake the
    // app every frame's time for nothing) and catches up with the words when
    // seen again; the time it was hidden from, while it is.
    property real _hiddenSince: -1
    readonly property bool _windowShown: PlaybackStateHolder.windowShown
    on_WindowShownChanged: {
        if (!_windowShown && scrollAnimation.running) {
            scrollAnimation.stop()
            _hiddenSince = Date.now()
        } else if (_windowShown && _hiddenSince >= 0) {
            _catchUp(true)
        }
    }
    // The window whose next frame starts the scroll, while one is awaited.
    property var _layoutWindow: null

    // Sized by what it shows, not by whether its page shows (a page under a sheet is hidden).
    readonly property bool _shows: _isRecording || _hasFormula
    visible: _shows
    implicitWidth: _shows ? 320 : 0
    implicitHeight: !_shows ? 0 : _isRecording ? recordingLine.implicitHeight + 2 * Theme.zen.spacingMd
                                                : content.implicitHeight + 2 * scroller.anchors.margins

    // A group, so that the words inside stay reachable.
    Accessible.role: Accessible.Grouping
    Accessible.name: _nowPlaying.wordsName

    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        radius: 16
        color: Theme.zen.surface
        border.width: 1
        border.color: Theme.zen.border
    }

    ZenText {
        id: recordingLine
        objectName: "recordingLine"
        visible: root._isRecording
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.zen.spacingMd
        text: root._nowPlaying.recordingLine
        color: Theme.zen.textSecondary
        font.italic: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Flickable {
        id: scroller
        objectName: "formulaScroller"
        visible: root._hasFormula
        anchors.fill: parent
        anchors.margins: 1 // inside the border
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Reading back or ahead by hand ends the automatic scroll.
        onMovementStarted: scrollAnimation.stop()

        Column {
            id: content
            objectName: "formulaWordsBlock"
            width: scroller.width
            // The words, reachable as one text. Named here rather than on the
            // Text itself, whose line-height bindings loop once it is accessible.
            Accessible.role: Accessible.StaticText
            Accessible.name: root.text
            topPadding: Theme.zen.spacingLg
            bottomPadding: Theme.zen.spacingLg
            spacing: Theme.zen.spacingMd

            component AccentBar: Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 2
                radius: 1
                color: Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, 0.35)
                Accessible.ignored: true
            }

            AccentBar {}

            ZenText {
                objectName: "formulaWords"
                x: Theme.zen.spacingLg
                width: parent.width - 2 * Theme.zen.spacingLg
                text: root.text
                role: ZenText.LargeBody
                lineHeightFactor: 1.7
                color: Theme.zen.textPrimary
                font.italic: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }

            AccentBar {}
        }
    }

    // Lines pass under soft edges instead of being cut at the border.
    component EdgeFade: Rectangle {
        property bool atTop: true
        anchors.left: scroller.left
        anchors.right: scroller.right
        height: Theme.zen.spacingLg
        // Follows the panel's corners; the transparent end's rounding never shows.
        radius: 15
        visible: root._hasFormula
        Accessible.ignored: true
        readonly property color base: Theme.zen.surface
        gradient: Gradient {
            GradientStop { position: 0; color: atTop ? base : Qt.rgba(base.r, base.g, base.b, 0) }
            GradientStop { position: 1; color: atTop ? Qt.rgba(base.r, base.g, base.b, 0) : base }
        }
    }

    EdgeFade {
        anchors.top: scroller.top
        opacity: Math.min(1, scroller.contentY / height)
    }

    EdgeFade {
        atTop: false
        anchors.bottom: scroller.bottom
        opacity: Math.min(1, (scroller.contentHeight - scroller.height - scroller.contentY) / height)
    }

    NumberAnimation {
        id: scrollAnimation
        objectName: "scrollAnimation"
        target: scroller
        property: "contentY"
        duration: root.spokenDurationMs
        easing.type: Easing.Linear
    }

    function _onPlaybackState() {
        if (!PlaybackStateHolder.hasState)
            return
        const playing = PlaybackStateHolder.state.isPlaying
        if (!playing && !_wasPaused)
            _stopScroll()
        _wasPaused = !playing
        // A formula shown paused starts moving only once it sounds.
        if (playing)
            _startAutoScroll()
    }

    // Scheduled once per instance, for after the first frame has laid the text out.
    function _startAutoScroll() {
        if (_autoScrollStarted || !_hasFormula)
            return
        _autoScrollStarted = true
        _layoutWindow = root.Window.window
        if (!_layoutWindow)
            return
        _layoutWindow.afterAnimating.connect(_runAutoScroll)
        // An unchanged page draws no new frame on its own.
        _layoutWindow.update()
    }

    function _runAutoScroll() {
        _disconnectWindow()
        if (!root.visible || _wasPaused)
            return
        const maxY = scroller.contentHeight - scroller.height
        if (maxY < 1)
            return // the text fits (up to rounding): nothing moves
        scrollAnimation.from = scroller.contentY
        scrollAnimation.to = maxY
        scrollAnimation.start()
    }

    function _disconnectWindow() {
        if (_layoutWindow)
            _layoutWindow.afterAnimating.disconnect(_runAutoScroll)
        _layoutWindow = null
    }

    // Leaves the text where the words stand.
    function _stopScroll() {
        if (_hiddenSince >= 0)
            _catchUp(false)
        scrollAnimation.stop()
    }

    // Moves the text on by the time it spent hidden, at the animation's pace;
    // `resume` scrolls on from there over what is left of the words.
    function _catchUp(resume) {
        const ran = Date.now() - _hiddenSince
        _hiddenSince = -1
        const span = scrollAnimation.to - scrollAnimation.from
        if (scrollAnimation.duration <= 0 || span <= 0)
            return
        const perMs = span / scrollAnimation.duration
        const y = Math.min(scrollAnimation.to, scroller.contentY + ran * perMs)
        scroller.contentY = y
        const left = (scrollAnimation.to - y) / perMs
        if (!resume || left < 1)
            return
        scrollAnimation.from = y
        scrollAnimation.duration = left
        scrollAnimation.start()
    }

    Connections {
        target: PlaybackStateHolder
        function onStateChanged() { root._onPlaybackState() }
    }

    Component.onCompleted: {
        if (PlaybackStateHolder.hasState)
            _onPlaybackState()
        else
            _startAutoScroll()
    }
    Component.onDestruction: _disconnectWindow()
}
