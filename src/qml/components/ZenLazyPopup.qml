import QtQuick
import QtQuick.Templates as T

// A sheet or dialog made from its file on its first opening and kept, so that
// start-up neither builds popups nobody has opened nor loads their types, and
// a second opening finds it as it was.
//     ZenLazyPopup { id: sheet; host: root; source: Qt.resolvedUrl("SoundSheet.qml") }
QtObject {
    id: root

    // The popup's file: Qt.resolvedUrl() in the file that names it.
    required property url source
    // Set on the popup as it is made, before its bindings first run.
    property var properties: ({})
    // The item the popup is made under, as if it were declared there.
    required property Item host
    // The popup once made, else null.
    property T.Popup popup: null
    readonly property bool opened: popup !== null && popup.opened

    // The popup has just been made: the place to connect to its signals.
    signal made(T.Popup popup)

    function make() {
        if (!popup) {
            const component = Qt.createComponent(source)
            if (component.status !== Component.Ready) {
                console.warn("ZenLazyPopup:", source, component.errorString())
                return null
            }
            popup = component.createObject(host, properties)
            made(popup)
        }
        return popup
    }

    function open() {
        const p = make()
        if (p)
            p.open()
    }

    function close() {
        if (popup)
            popup.close()
    }
}
