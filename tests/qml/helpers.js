.pragma library

// Every visual descendant of item (depth first) whose objectName is name.
function findAll(item, name) {
    const found = []
    const walk = (node) => {
        if (!node || !node.children)
            return
        for (let i = 0; i < node.children.length; ++i) {
            const child = node.children[i]
            if (child.objectName === name)
                found.push(child)
            walk(child)
        }
    }
    walk(item)
    return found
}

function visibleOnly(items) {
    return items.filter((i) => i.visible)
}

// Puts the configuration back to a fresh installation's values through the holder's own operations.
function resetConfig(notifier) {
    const s = notifier.state
    notifier.updateDurationUs(60 * 1000 * 1000)
    notifier.updateRepetitions(1)
    notifier.clearFormula()
    if (s.bellEnabled)
        notifier.toggleBell()
    if (s.silentModeEnabled)
        notifier.toggleSilentMode()
    if (s.thanksgivingFormulaEnabled)
        notifier.toggleThanksgivingFormula()
    if (!s.isMale)
        notifier.toggleGender()
}

// Empties the recordings library through its own operations.
function clearRecordings(library) {
    // The list property reads anew on every access: take the ids first.
    const ids = Array.from(library.recordings, (r) => r.id)
    for (const id of ids)
        library.deleteRecording(id)
}

// Stores n recordings named "Înregistrare 1".. in the rig's recordings folder; returns them.
function addRecordings(library, rig, n) {
    const added = []
    for (let i = 1; i <= n; ++i) {
        // Saved as a stopped take is: from its hidden file, which the library renames.
        const take = rig.recordingsFolder + "/.recording_" + (1000 + i) + ".part.m4a"
        rig.createFile(take)
        added.push(rig.saveTake(library, "Înregistrare " + i, take, (i * 7 + 0.5) * 1000 * 1000, 1.0))
    }
    return added
}

// Returns once the window has run its animations for one more frame: what a
// view put off to its next frame (afterAnimating) has been done by then.
function nextFrame(testCase, window) {
    let animated = false
    const mark = () => { animated = true }
    window.afterAnimating.connect(mark)
    window.update()
    testCase.tryVerify(() => animated, 5000, "a frame")
    window.afterAnimating.disconnect(mark)
}
