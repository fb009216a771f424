import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vestrana

// The application window: title, palette and the page stack.
ApplicationWindow {
    id: window

    title: "Vestrana"
    // Phone-like portrait proportions.
    width: 420
    height: 820
    // Down to a phone held sideways (720×360) or a small one upright (320×568).
    minimumWidth: 280
    minimumHeight: 360
    // Shown by start-up once its size and place are restored.
    visible: false
    color: Theme.zen.background
    font.family: "DejaVu Sans"
    font.pixelSize: ZenTextScale.pixelSize(16, width)

    // The Theme singleton already blends the palette when light and dark change.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.zen.accent
    Material.primary: Theme.zen.accent
    Material.background: Theme.zen.background
    Material.foreground: Theme.zen.textPrimary

    // Closing the window (or Ctrl+Q) mid-session asks first; idle or done, it just closes.
    readonly property var _playback: PlaybackStateHolder.state
    readonly property bool sessionRunning: _playback.phase !== PlaybackPhase.Idle
                                           && _playback.phase !== PlaybackPhase.Complete
    property bool _closeConfirmed: false

    onClosing: (close) => {
        if (_closeConfirmed || !sessionRunning)
            return
        close.accepted = false
        closeDialog.open()
    }

    // Only where start-up chose the app's own keyboard, and only while no
    // keyboard is attached: loading it elsewhere would cost start-up time for
    // nothing, and over a keyboard it would only cover the screen.
    Loader {
        objectName: "onScreenKeyboardLoader"
        active: AppInfo.onScreenKeyboard
        source: Qt.resolvedUrl("components/OnScreenKeyboard.qml")
        // Gone with a keyboard plugged in: nothing is left making room for it.
        onActiveChanged: if (!active) Qt.inputMethod.hide()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: window.close()
    }

    // Made on the first close that asks, not at start.
    ZenLazyPopup {
        id: closeDialog
        host: window.contentItem
        source: Qt.resolvedUrl("components/CloseSessionDialog.qml")
        properties: ({ objectName: "closeSessionDialog" })
        // Closing ends the session as its stop button does.
        onMade: (dialog) => dialog.accepted.connect(() => {
            window._closeConfirmed = true
            PlaybackControls.stop()
            window.close()
        })
    }

    // Under a sheet or dialog the page is hidden, so that a screen reader
    // meets only the popup and nothing beneath it can be pressed; its picture
    // stays on screen behind the scrim. Nothing on a page is laid out by
    // whether the page shows, so it is drawn exactly as it was.
    Item {
        id: pageLayer
        objectName: "pageLayer"
        anchors.fill: parent
        visible: !ZenModal.active
        Component.onCompleted: ZenModal.page = pageLayer
        Component.onDestruction: if (ZenModal.page === pageLayer) ZenModal.page = null

        StackView {
            id: pages
            objectName: "pages"
            anchors.fill: parent
            // Made from a component, the page is made in place: sized and in the
            // window before its bindings run, so its texts are laid out once.
            initialItem: Component { HomeScreen {} }
        }
    }

    ShaderEffectSource {
        objectName: "pagesPicture"
        anchors.fill: pageLayer
        visible: ZenModal.active
        sourceItem: visible ? pageLayer : null
    }

    ZenLazyPopup {
        id: shortcutsSheet
        host: window.contentItem
        source: Qt.resolvedUrl("components/ShortcutsSheet.qml")
        properties: ({ objectName: "shortcutsSheet" })
    }

    Shortcut {
        sequences: ["F1", "?", "Shift+?"]
        enabled: !shortcutsSheet.opened
        autoRepeat: false
        onActivated: shortcutsSheet.open()
    }

    ZenFocusGuard {
        window: pages.Window.window
    }

    // Out of sight (unmapped, minimised, a screen gone dark) nothing needs the
    // clock to move: the player keeps a deep buffer and reports no positions,
    // and what only moves the position waits for the window.
    WindowPresence {
        window: window
        onShownChanged: {
            PlaybackStateHolder.windowShown = shown
            PlaybackControls.setWindowShown(shown)
        }
    }
}
