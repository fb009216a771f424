pragma Singleton
import QtQuick

// How many sheets and dialogs are on screen. While one is, the page beneath
// it is left out of the accessibility tree and takes no input (VestranaApp).
QtObject {
    property int shown: 0
    readonly property bool active: shown > 0
    // The page beneath every sheet and dialog (VestranaApp's page layer).
    property Item page: null

    // Whether a control takes an action from assistive technology: shown,
    // and not on the page while a sheet or dialog covers it.
    function reaches(item) {
        if (!item.visible)
            return false
        if (!active || !page)
            return true
        for (let p = item; p; p = p.parent) {
            if (p === page)
                return false
        }
        return true
    }

    // A popup's visible changed to shown; counted once however often it says so.
    function track(popup, shown) {
        if (popup._modalCounted === shown)
            return
        popup._modalCounted = shown
        this.shown += shown ? 1 : -1
    }
}
