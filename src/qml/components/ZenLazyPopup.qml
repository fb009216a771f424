import QtQuick
import QtQuick.Templates as T

// A sheet or dialog made on its first opening and kept, so that start-up does
// not build popups nobody has opened, and a second opening finds it as it was.
//     ZenLazyPopup { id: sheet; host: root; ZenBottomSheet { ... } }
QtObject {
    id: root

    default property Component component
    // The item the popup is made under, as if it were declared there.
    required property Item host
    // The popup once made, else null.
    property T.Popup popup: null
    readonly property bool opened: popup !== null && popup.opened

    function make() {
        if (!popup)
            popup = component.createObject(host)
        return popup
    }

    function open() {
        make().open()
    }

    function close() {
        if (popup)
            popup.close()
    }
}
