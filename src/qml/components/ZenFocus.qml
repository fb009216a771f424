pragma Singleton
import QtQuick

// Arrow keys within a group of options: the group is one Tab stop (its
// selected member) and the arrows walk its shown members in reading order.
QtObject {
    // The shown items under scope that name it as their arrowScope, in tree order.
    function members(scope) {
        const found = []
        const walk = (item) => {
            if (!item.visible)
                return
            if (item !== scope && item.arrowScope === scope)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(scope)
        return found
    }

    // Moves the focus from the member holding it by step, wrapping round;
    // returns the member that took it, or null.
    function move(scope, step) {
        const list = members(scope)
        const at = list.findIndex((item) => item.activeFocus)
        if (at < 0)
            return null
        const next = list[(at + step + list.length) % list.length]
        next.forceActiveFocus(Qt.TabFocusReason)
        return next
    }


    // The keys a focused control of the family takes before any window-wide shortcut.
    function claimsShortcut(event) {
        return event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    }

    // What the family adds to Qt's buttons, which take Space only: Return and
    // Enter activate, and the arrows walk an option group (a member that
    // selects on arrival is activated).
    function keyPressed(control, event) {
        if (control.arrowScope && (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                                   || event.key === Qt.Key_Left || event.key === Qt.Key_Right)) {
            event.accepted = true
            const next = move(control.arrowScope, event.key === Qt.Key_Up || event.key === Qt.Key_Left ? -1 : 1)
            if (next && next.selectOnArrow)
                next.clicked()
            return
        }
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            control.clicked()
    }

    // A held Space activates once, on its last release.
    function keyReleased(event) {
        if (event.key === Qt.Key_Space && event.isAutoRepeat)
            event.accepted = true
    }

    // Scrolls flick (a Flickable or a list) the least that shows item, which
    // lies in its content, with a small margin.
    function reveal(flick, item) {
        const margin = 8
        const top = item.mapToItem(flick.contentItem, 0, 0).y - margin
        const bottom = top + item.height + 2 * margin
        const minY = flick.originY
        const maxY = Math.max(minY, minY + flick.contentHeight - flick.height)
        if (top < flick.contentY)
            flick.contentY = Math.max(minY, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(maxY, bottom - flick.height)
    }

    // Whether item lies inside ancestor (or is it).
    function contains(ancestor, item) {
        for (let p = item; p; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }

    // Whether the keyboard is in use: a control that Tab reaches holds the
    // focus (a click leaves the focus where it was).
    function keyboardHeld(window) {
        const f = window ? window.activeFocusItem : null
        return !!f && f.activeFocusOnTab
    }

    // Gives the focus to the first control inside item in Tab order, which in
    // an option group is its chosen member; returns that control, or null.
    function focusFirstIn(item) {
        const first = item ? item.nextItemInFocusChain(true) : null
        if (!first || first === item || !contains(item, first))
            return null
        first.forceActiveFocus(Qt.TabFocusReason)
        return first
    }

    // The focus after a popup closes: back to target, or to fallback when
    // target is gone or hidden; never to a hidden control.
    function restore(target, fallback) {
        const item = target && target.visible ? target : fallback
        if (item && item.visible)
            item.forceActiveFocus(Qt.PopupFocusReason)
    }
}
