import QtQuick
import QtQuick.Templates as T
import Vestrana

// A switch row, as ZenPressable is a button: Qt's check box, which assistive
// technology meets as one. Its state comes from the value the host shows
// (`on`): a tap only asks for the change.
T.CheckBox {
    id: root

    // A completed activation, whatever gave it (clicked under the name the
    // family's users connect to).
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

    // The value the host shows. Qt's own toggle on a tap gives way to it:
    // the tap only asks, and the host answers by changing this.
    property bool on
    checked: on
    onToggled: checked = Qt.binding(() => root.on)

    // A click leaves the focus where it was: the mark shows for the keyboard.
    focusPolicy: Qt.TabFocus
    scale: down ? pressedScale : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.Linear } }
    onClicked: tap()

    // Qt reports the role itself once assistive technology is active; the
    // same role is named here for everything that reads it before.
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: checkable
    Accessible.checked: checked
    // Hidden, or on a page under an open sheet, it takes no action from assistive technology.
    Accessible.onPressAction: if (ZenModal.reaches(root)) clicked()
    // An option offers "toggle" beside "press": for a radio or a check box both mean a tap.
    Accessible.onToggleAction: if (ZenModal.reaches(root) && Accessible.checkable) clicked()

    Keys.onShortcutOverride: (event) => { event.accepted = ZenFocus.claimsShortcut(event) }
    Keys.onPressed: (event) => ZenFocus.keyPressed(root, event)
    Keys.onReleased: (event) => ZenFocus.keyReleased(event)

    ZenPressLook { control: root }
    ZenFocusMark { control: root }
}
