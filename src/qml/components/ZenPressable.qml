import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Vestrana

// One tappable element: a single accessible button that answers the mouse,
// touch, the keyboard and assistive technology alike. A tap completes only
// when the pointer is released over the element; sliding off cancels it.
Item {
    id: root

    signal tap()

    // Scale while held down (1.0: no shrink).
    property real pressedScale: 1.0
    // Accent tint behind the content while held down.
    property bool tintWhenPressed: false
    // Touch ripple, for list rows.
    property bool ripple: false
    property real radius: 16
    // Member of an option group (ZenFocus): the arrow keys move among the
    // items naming the same scope; a member that selects on arrival is tapped.
    property Item arrowScope: null
    property bool selectOnArrow: false
    // The control that takes the focus when this one hides while holding it (ZenFocusGuard).
    property Item focusReplacement: null
    // How far above and below its drawing the element answers: a slim pill
    // keeps its look and still offers a thumb 44 px.
    property real verticalInset: 0

    readonly property bool _isPressed: area.containsPress

    activeFocusOnTab: true
    scale: _isPressed ? pressedScale : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.Linear } }

    Accessible.role: Accessible.Button
    Accessible.focusable: true
    // Hidden (a page under an open sheet), it takes no action from assistive technology.
    Accessible.onPressAction: if (root.visible) root.tap()
    // An option offers "toggle" beside "press": for a radio or a check box both mean a tap.
    Accessible.onToggleAction: if (root.visible && root.Accessible.checkable) root.tap()

    // The focused element takes its own activation keys before any window-wide shortcut.
    Keys.onShortcutOverride: (event) => {
        event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    }

    Keys.onPressed: (event) => {
        if (arrowScope && (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                           || event.key === Qt.Key_Left || event.key === Qt.Key_Right)) {
            event.accepted = true
            const step = event.key === Qt.Key_Up || event.key === Qt.Key_Left ? -1 : 1
            const next = ZenFocus.move(arrowScope, step)
            if (next && next.selectOnArrow)
                next.tap()
            return
        }
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.tap()
    }

    Rectangle {
        objectName: "pressTint"
        anchors.fill: parent
        anchors.topMargin: root.verticalInset
        anchors.bottomMargin: root.verticalInset
        radius: root.radius
        visible: root.tintWhenPressed
        // Fade the alpha only, so the tint never passes through grey.
        color: Qt.rgba(Theme.zen.accent.r, Theme.zen.accent.g, Theme.zen.accent.b, root._isPressed ? 0.1 : 0)
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }
    }

    Ripple {
        anchors.fill: parent
        anchors.topMargin: root.verticalInset
        anchors.bottomMargin: root.verticalInset
        visible: root.ripple
        clip: visible
        clipRadius: root.radius
        pressed: area.pressed
        anchor: root
        active: root._isPressed
        color: root.Material.rippleColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tap()
    }

    // Keyboard focus mark, drawn inside the bounds so a clipping parent never cuts it.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: root.verticalInset
        anchors.bottomMargin: root.verticalInset
        radius: root.radius
        z: 100
        visible: root.activeFocus
        color: "transparent"
        border.width: 2
        border.color: Theme.zen.accent
    }
}
