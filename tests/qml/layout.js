.pragma library

// Layout checks over a window's item tree, as a user on a small touch screen
// meets it: what is shown stays inside the window (or in a scrolling area that
// reaches it), no text or control lies on another, no text is cut short, a
// page taller than its area scrolls and shows a scroll bar, and every target
// is big enough for a thumb. problems() returns one line per fault.

const minTarget = 44
// Sub-pixel rounding of anchored and centred items is no fault.
const slack = 1

// Text's alignment flags (library scripts see no QML enums).
const alignRight = 0x2, alignHCenter = 0x4, alignBottom = 0x40, alignVCenter = 0x80

function isText(item) {
    return item.truncated !== undefined && item.elide !== undefined && item.lineCount !== undefined
}

function isFlickable(item) {
    return item.contentItem !== undefined && item.contentHeight !== undefined && item.flickableDirection !== undefined
}

// Scroll bars and indicators show the scrolling; they are no target of their own.
function isScrollBar(item) {
    return item.orientation !== undefined && item.size !== undefined && item.position !== undefined
           && item.active !== undefined
}

function isMouseArea(item) {
    return item.containsPress !== undefined && item.acceptedButtons !== undefined && item.drag !== undefined
}

// A control the user presses or drags: buttons, sliders, text fields, wheels.
function isControl(item) {
    return (item.down !== undefined && item.autoRepeat !== undefined && item.checkable !== undefined)
           || (item.snapMode !== undefined && item.live !== undefined && item.from !== undefined)
           || (item.echoMode !== undefined && item.cursorVisible !== undefined)
           || (item.visibleItemCount !== undefined && item.currentIndex !== undefined)
}

function describe(item) {
    const text = item.text !== undefined && item.text !== "" ? " \"" + String(item.text).replace(/\n/g, " ") + "\"" : ""
    const name = item.objectName ? " " + item.objectName : ""
    return String(item).replace(/\(0x[0-9a-f]+\)/, "").replace(/_QMLTYPE_\d+/, "") + name + text
}

function fmt(r) {
    return "(" + [r.x, r.y, r.width, r.height].map((v) => Math.round(v)).join(",") + ")"
}

function opacityOf(item) {
    let o = 1
    for (let p = item; p; p = p.parent)
        o *= p.opacity
    return o
}

// The part of a text item its glyphs take.
function textArea(t) {
    const w = t.contentWidth, h = t.contentHeight
    const availW = t.width - t.leftPadding - t.rightPadding
    const availH = t.height - t.topPadding - t.bottomPadding
    const ha = t.effectiveHorizontalAlignment, va = t.verticalAlignment
    const x = t.leftPadding + ((ha & alignRight) ? availW - w : (ha & alignHCenter) ? (availW - w) / 2 : 0)
    const y = t.topPadding + ((va & alignBottom) ? availH - h : (va & alignVCenter) ? (availH - h) / 2 : 0)
    return { x: x, y: y, width: w, height: h }
}

function intersect(a, b) {
    const x = Math.max(a.x, b.x), y = Math.max(a.y, b.y)
    const r = Math.min(a.x + a.width, b.x + b.width), bottom = Math.min(a.y + a.height, b.y + b.height)
    return { x: x, y: y, width: Math.max(0, r - x), height: Math.max(0, bottom - y) }
}

function overlaps(a, b) {
    const i = intersect(a, b)
    return i.width > slack && i.height > slack
}

function contains(outer, inner) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack
           && inner.x + inner.width <= outer.x + outer.width + slack
           && inner.y + inner.height <= outer.y + outer.height + slack
}

function isAncestor(a, b) {
    for (let p = b.parent; p; p = p.parent) {
        if (p === a)
            return true
    }
    return false
}

// The area a scrolling view's content can be brought into view from.
function reach(f) {
    return { x: f.originX, y: f.originY,
             width: Math.max(f.contentWidth, f.width), height: Math.max(f.contentHeight, f.height) }
}

// Everything shown under root: texts, pressable targets and scrolling views.
function collect(root) {
    const found = { texts: [], targets: [], flickables: [] }
    const walk = (item, scope, clip, inControl) => {
        if (!item.visible || item.opacity <= 0.01 || isScrollBar(item))
            return
        const inWindow = item.mapToItem(null, 0, 0, item.width, item.height)
        const shown = clip ? intersect(clip, inWindow) : inWindow
        if (isText(item) && item.text !== "" && opacityOf(item) > 0.01) {
            const a = textArea(item)
            found.texts.push({ item: item, owner: item, scope: scope,
                               rect: item.mapToItem(scope ? scope.contentItem : null, a.x, a.y, a.width, a.height),
                               shown: intersect(shown, item.mapToItem(null, a.x, a.y, a.width, a.height)) })
        }
        let target = null
        if (isControl(item))
            target = item
        else if (isMouseArea(item) && item.enabled)
            target = item
        if (target) {
            // A press area that fills its item stands for that item, whose texts it covers.
            const p = item.parent
            const fills = isMouseArea(item) && p && Math.abs(item.x) < slack && Math.abs(item.y) < slack
                          && Math.abs(item.width - p.width) < slack && Math.abs(item.height - p.height) < slack
            const owner = fills ? p : item
            if (!found.targets.some((t) => t.owner === owner))
                found.targets.push({ item: item, owner: owner, scope: scope,
                                     rect: item.mapToItem(scope ? scope.contentItem : null, 0, 0, item.width, item.height),
                                     shown: shown })
        }
        let childScope = scope, childClip = clip
        if (isFlickable(item)) {
            // How a wheel inside a control shows its scrolling is the control's business.
            if (!inControl)
                found.flickables.push({ item: item, scope: scope, shown: shown })
            childScope = item
        }
        if (item.clip)
            childClip = shown
        for (let i = 0; i < item.children.length; ++i)
            walk(item.children[i], childScope, childClip, inControl || isControl(item))
    }
    walk(root, null, null, false)
    return found
}

// The faults of what root shows in window (root: the page or an open popup's
// item). selfScrolling names the views that show their scrolling by other
// means than a scroll bar (faded edges).
function problems(window, root, selfScrolling) {
    const out = []
    const win = { x: 0, y: 0, width: window.width, height: window.height }
    const found = collect(root)
    const elements = found.texts.concat(found.targets)

    // Inside the window, or inside the content of a view that scrolls to it.
    for (const e of elements.concat(found.flickables.map((f) => ({ item: f.item, owner: f.item, scope: f.scope,
            rect: f.item.mapToItem(f.scope ? f.scope.contentItem : null, 0, 0, f.item.width, f.item.height) })))) {
        const area = e.scope ? reach(e.scope) : win
        if (!contains(area, e.rect))
            out.push("out of " + (e.scope ? "reach of its scrolling view " + fmt(area) : "the window " + fmt(area))
                     + ": " + describe(e.item) + " " + fmt(e.rect))
    }

    for (const t of found.texts) {
        if (t.item.truncated)
            out.push("cut short: " + describe(t.item))
    }

    for (const t of found.targets) {
        const r = t.item
        if (r.width < minTarget - 0.01 || r.height < minTarget - 0.01)
            out.push("target under " + minTarget + "×" + minTarget + ": " + describe(t.owner)
                     + " " + Math.round(r.width) + "×" + Math.round(r.height))
    }

    for (const f of found.flickables) {
        const v = f.item
        if (v.contentHeight > v.height + slack && (selfScrolling || []).indexOf(v.objectName) < 0) {
            if (!v.interactive)
                out.push("does not scroll though its content is taller: " + describe(v))
            // In the view, or beside it in its parent.
            const bar = Array.from(v.children).concat(Array.from(v.parent.children))
                        .find((c) => isScrollBar(c) && c.orientation === Qt.Vertical)
            if (!bar || !bar.visible || bar.contentItem.opacity < 0.5)
                out.push("shows no scroll bar though its content is taller: " + describe(v))
        }
    }

    // Two texts or targets on each other. A target wholly inside another is a
    // button on a card (a row's menu button); a text inside its own target is its label.
    for (let i = 0; i < elements.length; ++i) {
        for (let j = i + 1; j < elements.length; ++j) {
            const a = elements[i], b = elements[j]
            if (a.owner === b.owner || isAncestor(a.owner, b.owner) || isAncestor(b.owner, a.owner))
                continue
            const same = a.scope === b.scope
            const ra = same ? a.rect : a.shown, rb = same ? b.rect : b.shown
            if (!overlaps(ra, rb))
                continue
            const bothTargets = found.targets.indexOf(a) >= 0 && found.targets.indexOf(b) >= 0
            if (bothTargets && (contains(ra, rb) || contains(rb, ra)))
                continue
            out.push("overlap: " + describe(a.item) + " " + fmt(ra) + " and " + describe(b.item) + " " + fmt(rb))
        }
    }
    return out
}

// Where item sits in window, and whether it needs no scrolling to be reached.
function fixedOnScreen(window, item) {
    for (let p = item.parent; p; p = p.parent) {
        if (isFlickable(p))
            return false
    }
    const r = item.mapToItem(null, 0, 0, item.width, item.height)
    return item.visible && contains({ x: 0, y: 0, width: window.width, height: window.height }, r)
}
