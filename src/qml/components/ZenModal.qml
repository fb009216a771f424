pragma Singleton
import QtQuick

// How many sheets and dialogs are on screen. While one is, the page beneath
// it is left out of the accessibility tree and takes no input (VestranaApp).
QtObject {
    property int shown: 0
    readonly property bool active: shown > 0

    // A popup's visible changed to shown; counted once however often it says so.
    function track(popup, shown) {
        if (popup._modalCounted === shown)
            return
        popup._modalCounted = shown
        this.shown += shown ? 1 : -1
    }
}
