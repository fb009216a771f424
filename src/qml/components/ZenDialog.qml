import QtQuick
import QtQuick.Controls
import Vestrana

// A small centred question: a title, the content, and "Anulează" (or its own
// cancel text) next to the confirming action at the end. accepted() is the only answer that counts;
// cancel, Escape and a tap outside only close it.
Dialog {
    id: root

    property string confirmText
    property string cancelText: "Anulează"
    property color confirmColor: Theme.zen.accent

    // The control that held the focus when this opened gets it back on close;
    // when that one is gone or hidden, fallbackFocus does.
    property Item returnFocus: null
    property Item fallbackFocus: null
    onAboutToShow: {
        if (!returnFocus && parent)
            returnFocus = parent.Window.activeFocusItem
    }
    // Counted while shown: the page beneath leaves the accessibility tree.
    property bool _modalCounted: false
    onVisibleChanged: ZenModal.track(root, visible)
    Component.onDestruction: ZenModal.track(root, false)
    onClosed: {
        const target = returnFocus
        returnFocus = null
        ZenFocus.restore(target, fallbackFocus)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * Theme.zen.spacingLg : 320, 400)
    // Pushed up above an on-screen keyboard while one is up.
    bottomMargin: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height + Theme.zen.spacingMd : -1
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: Theme.zen.spacingLg
    topPadding: Theme.zen.spacingSm

    background: Rectangle {
        radius: 28
        color: Theme.zen.surface
    }

    Overlay.modal: ZenScrim {}

    header: ZenText {
        objectName: "dialogTitle"
        text: root.title
        role: ZenText.MediumTitle
        wrapMode: Text.Wrap
        leftPadding: Theme.zen.spacingLg
        rightPadding: Theme.zen.spacingLg
        topPadding: Theme.zen.spacingLg
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + Theme.zen.spacingMd

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: Theme.zen.spacingMd
            spacing: Theme.zen.spacingXs

            ZenButton {
                objectName: "cancelButton"
                text: root.cancelText
                textColor: Theme.zen.textSecondary
                Accessible.name: text
                onActivated: root.reject()
            }
            ZenButton {
                objectName: "confirmButton"
                text: root.confirmText
                textColor: root.confirmColor
                Accessible.name: text
                onActivated: root.accept()
            }
        }
    }
}
