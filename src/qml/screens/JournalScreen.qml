import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vestrana

// The practice journal: streaks, totals, twelve weeks of minutes and every
// logged session, newest first. Deleting asks first; the switch turns
// logging off and on. Back or Escape closes it.
Page {
    id: root
    objectName: "journalScreen"

    readonly property real bodyWidth: Math.min(width - 2 * Theme.zen.spacingLg, 560)
    readonly property bool compact: height > 0 && height < 750
    readonly property real gap: compact ? Theme.zen.spacingMd : Theme.zen.spacingLg
    readonly property bool empty: Journal.count === 0
    property string exportMessage

    function _close() {
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    function _export() {
        exportMessage = ""
        const file = Journal.suggestedExportFile()
        exportDialog.currentFolder = file.toString().replace(/\/[^/]*$/, "")
        exportDialog.selectedFile = file
        exportDialog.open()
    }

    // The desktop's chooser asks before replacing a file itself; where Qt
    // draws its own, the page asks.
    function _save(file) {
        const existing = Journal.existingExportFile(file)
        if (existing !== "" && QtDialogAccess.drawnInWindow(exportDialog))
            replaceDialog.openFor(file, existing)
        else
            Journal.exportCsv(file)
    }

    focus: true
    Keys.onEscapePressed: _close()
    Keys.onBackPressed: _close()
    StackView.onActivated: forceActiveFocus()

    background: Rectangle { color: Theme.zen.background }

    header: Item {
        implicitHeight: root.compact ? 56 : 64

        ZenBackButton {
            id: back
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: Theme.zen.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            onTap: root._close()
        }

        ZenText {
            anchors.left: back.right
            anchors.leftMargin: Theme.zen.spacingSm
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Jurnal"
            role: ZenText.MediumTitle
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Connections {
        target: Journal
        function onExportFinished(ok, message) { root.exportMessage = message }
    }

    component Figure: Rectangle {
        property string label
        property string value
        implicitHeight: figureColumn.implicitHeight + 2 * Theme.zen.spacingSm
        radius: 16
        color: Theme.zen.surface
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        Column {
            id: figureColumn
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.zen.spacingSm
            ZenText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: parent.parent.value
                role: ZenText.MediumTitle
                color: Theme.zen.accent
                Accessible.ignored: true
            }
            ZenText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: parent.parent.label
                role: ZenText.SmallBody
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
    }

    // The label and its figures on one line while they fit, else the figures
    // on a line of their own; the lines of one card all alike (stackAll).
    component TotalLine: Item {
        id: totalLine
        property string label
        property string value
        property bool stackAll: false
        readonly property bool needsStacking: totalLabel.implicitWidth + Theme.zen.spacingSm + totalValue.implicitWidth > width
        readonly property bool stacked: needsStacking || stackAll
        width: parent ? parent.width : 0
        implicitHeight: stacked ? totalLabel.implicitHeight + totalValue.implicitHeight
                                : Math.max(totalLabel.implicitHeight, totalValue.implicitHeight)
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        ZenText {
            id: totalLabel
            anchors.left: parent.left
            text: parent.label
            color: Theme.zen.textSecondary
            Accessible.ignored: true
        }
        ZenText {
            id: totalValue
            x: totalLine.stacked ? 0 : parent.width - width
            y: totalLine.stacked ? totalLabel.implicitHeight : 0
            width: Math.min(implicitWidth, parent.width)
            horizontalAlignment: totalLine.stacked ? Text.AlignLeft : Text.AlignRight
            text: parent.value
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    ListView {
        id: list
        objectName: "journalList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.bodyWidth
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: Theme.zen.spacingSm
        model: root.empty ? null : Journal.sessions
        // Always there while the list goes on below (a small screen shows only
        // its top), along the window's edge as on every other page, beside the
        // cards rather than on them.
        ScrollBar.vertical: ScrollBar {
            parent: list.parent
            anchors.top: list.top
            anchors.bottom: list.bottom
            x: root.width - width
            policy: list.contentHeight > list.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // The keyboard walks the controls above the sessions too: the one in
        // focus is kept in view (the rows' own buttons keep their row in view).
        Connections {
            target: list.Window.window
            function onActiveFocusItemChanged() {
                const f = list.Window.activeFocusItem
                if (f && list.headerItem && f !== list.headerItem && ZenFocus.contains(list.headerItem, f))
                    ZenFocus.reveal(list, f)
            }
        }

        header: Column {
            width: list.width
            spacing: root.gap
            bottomPadding: root.empty ? 0 : Theme.zen.spacingSm

            ZenToggleGroup {
                objectName: "journalSwitch"
                width: parent.width
                items: [
                    ZenToggleItem {
                        label: "Jurnal activ"
                        value: Journal.enabled
                        onChanged: (requested) => Journal.enabled = requested
                    }
                ]
            }

            ZenText {
                objectName: "journalUnwritable"
                visible: Journal.loaded && !Journal.writable
                width: parent.width
                text: Journal.readable
                      ? "Jurnalul nu poate fi scris acum. Sesiunile se redau ca de obicei, dar nu sunt notate."
                      : "Jurnalul nu poate fi deschis acum. Sesiunile se redau ca de obicei, dar nu sunt notate."
                color: Theme.zen.warning
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ZenText {
                objectName: "emptyJournal"
                visible: Journal.loaded && root.empty
                width: parent.width
                topPadding: Theme.zen.spacingXl
                horizontalAlignment: Text.AlignHCenter
                text: "Nicio sesiune notată încă. Fiecare binecuvântare ascultată își va găsi locul aici."
                role: ZenText.LargeBody
                color: Theme.zen.textSecondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Column {
                objectName: "journalSummary"
                visible: !root.empty
                width: parent.width
                // Tighter than the page's gap: the totals take two lines each where
                // their figures do not fit beside the label, and the first sessions
                // stay in view.
                spacing: Theme.zen.spacingMd
                readonly property var summary: Journal.summary

                // Both cards as tall as the taller one (a label may take two lines).
                Row {
                    width: parent.width
                    spacing: Theme.zen.spacingMd
                    Figure {
                        id: currentStreak
                        objectName: "currentStreak"
                        width: (parent.width - parent.spacing) / 2
                        height: Math.max(implicitHeight, longestStreak.implicitHeight)
                        label: "Serie curentă"
                        value: parent.parent.summary.currentStreakText
                    }
                    Figure {
                        id: longestStreak
                        objectName: "longestStreak"
                        width: (parent.width - parent.spacing) / 2
                        height: Math.max(implicitHeight, currentStreak.implicitHeight)
                        label: "Cea mai lungă serie"
                        value: parent.parent.summary.longestStreakText
                    }
                }

                Rectangle {
                    width: parent.width
                    implicitHeight: totals.implicitHeight + 2 * Theme.zen.spacingMd
                    radius: 16
                    color: Theme.zen.surface
                    Column {
                        id: totals
                        anchors.centerIn: parent
                        width: parent.width - 2 * Theme.zen.spacingMd
                        spacing: Theme.zen.spacingXs
                        readonly property var summary: parent.parent.summary
                        readonly property bool stacked: week.needsStacking || month.needsStacking
                                                        || allTime.needsStacking
                        TotalLine {
                            id: week
                            objectName: "weekTotals"
                            label: "Săptămâna aceasta"
                            value: totals.summary.week.text
                            stackAll: totals.stacked
                        }
                        TotalLine {
                            id: month
                            objectName: "monthTotals"
                            label: "Luna aceasta"
                            value: totals.summary.month.text
                            stackAll: totals.stacked
                        }
                        TotalLine {
                            id: allTime
                            objectName: "allTimeTotals"
                            label: "De la început"
                            value: totals.summary.allTime.text
                            stackAll: totals.stacked
                        }
                    }
                }

                ZenText {
                    text: "Ultimele 12 săptămâni"
                    role: ZenText.SmallBody
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                JournalHeatMap {
                    objectName: "heatMap"
                    width: parent.width
                    days: Journal.heatMap
                }

                Row {
                    spacing: Theme.zen.spacingSm
                    ZenButton {
                        objectName: "exportButton"
                        text: "Exportă CSV"
                        Accessible.name: text
                        onActivated: root._export()
                    }
                    ZenButton {
                        objectName: "clearButton"
                        text: "Șterge tot"
                        enabled: Journal.writable
                        textColor: Theme.zen.error
                        Accessible.name: "Șterge tot jurnalul"
                        onActivated: clearDialog.open()
                    }
                }

                ZenText {
                    objectName: "exportStatus"
                    visible: root.exportMessage !== ""
                    width: parent.width
                    text: root.exportMessage
                    role: ZenText.SmallBody
                    wrapMode: Text.WrapAnywhere
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ZenText {
                    text: "Sesiuni"
                    role: ZenText.MediumTitle
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
        }

        // The row and its delete button are siblings: assistive technology
        // reaches no button nested in another element.
        delegate: Item {
            id: entry
            required property var model
            required property int index
            objectName: "journalEntry"
            width: list.width
            implicitHeight: Math.max(root.compact ? 56 : 64, texts.implicitHeight + 2 * Theme.zen.spacingSm)

            Rectangle {
                objectName: "journalEntryRow"
                anchors.fill: parent
                radius: 12
                color: Theme.zen.surface
                Accessible.role: Accessible.ListItem
                Accessible.name: entry.model.accessibleName

                Column {
                    id: texts
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: Theme.zen.spacingMd
                    anchors.rightMargin: deleteButton.width + Theme.zen.spacingSm
                    anchors.verticalCenter: parent.verticalCenter
                    ZenText {
                        width: parent.width
                        text: entry.model.dateText + ", " + entry.model.timeText
                        role: ZenText.SmallBody
                        // Two lines on a narrow screen rather than a cut.
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    ZenText {
                        width: parent.width
                        text: entry.model.formulaText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    ZenText {
                        width: parent.width
                        text: entry.model.repetitionsText + " · " + entry.model.playedText + " · " + entry.model.outcomeText
                        role: ZenText.SmallBody
                        color: entry.model.outcome === "completed" ? Theme.zen.success : Theme.zen.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }

            ZenPressable {
                id: deleteButton
                objectName: "deleteEntryButton"
                visible: !entry.model.isOpen && Journal.writable
                anchors.right: parent.right
                anchors.rightMargin: Theme.zen.spacingXs
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                ripple: true
                Accessible.name: "Șterge sesiunea din " + entry.model.dateText + ", " + entry.model.timeText
                onTap: deleteDialog.openFor(entry.model.entryId, entry.model.accessibleName)
                // The keyboard walks the list through these buttons: keep the one in focus in view.
                onActiveFocusChanged: {
                    if (activeFocus)
                        list.positionViewAtIndex(entry.index, ListView.Contain)
                }

                ZenIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "delete"
                    color: Theme.zen.textSecondary
                }
            }
        }
    }

    ZenDialog {
        id: deleteDialog
        objectName: "deleteEntryDialog"
        property var entryId: 0
        property string entryName
        function openFor(id, name) {
            entryId = id
            entryName = name
            open()
        }
        title: "Ștergi sesiunea?"
        confirmText: "Șterge"
        confirmColor: Theme.zen.error
        onAccepted: Journal.deleteEntry(entryId)
        ZenText {
            objectName: "dialogText"
            width: parent.width
            text: "Sesiunea (" + deleteDialog.entryName + ") va fi ștearsă din jurnal. Această acțiune nu poate fi anulată."
            wrapMode: Text.Wrap
            color: Theme.zen.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ZenDialog {
        id: clearDialog
        objectName: "clearJournalDialog"
        title: "Ștergi tot jurnalul?"
        confirmText: "Șterge tot"
        confirmColor: Theme.zen.error
        onAccepted: Journal.clear()
        ZenText {
            objectName: "dialogText"
            width: parent.width
            text: "Toate sesiunile notate vor fi șterse. Această acțiune nu poate fi anulată."
            wrapMode: Text.Wrap
            color: Theme.zen.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // "Anulează" goes back to the chooser to pick another name, as the desktop's does.
    ZenDialog {
        id: replaceDialog
        objectName: "replaceFileDialog"
        property url file
        property string path
        function openFor(file, path) {
            replaceDialog.file = file
            replaceDialog.path = path
            open()
        }
        title: "Înlocuiești fișierul?"
        confirmText: "Înlocuiește"
        confirmColor: Theme.zen.error
        onAccepted: Journal.exportCsv(file)
        onRejected: exportDialog.open()
        ZenText {
            objectName: "dialogText"
            width: parent.width
            text: "Fișierul „" + replaceDialog.path.replace(/^.*\//, "") + "” există deja în "
                  + replaceDialog.path.replace(/\/[^/]*$/, "") + ". Conținutul lui va fi înlocuit cu jurnalul."
            wrapMode: Text.Wrap
            color: Theme.zen.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The desktop's own file chooser (through the portal where there is one).
    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: "Exportă jurnalul"
        fileMode: FileDialog.SaveFile
        // Qt's own chooser says "Open" in every mode.
        acceptLabel: "Salvează"
        defaultSuffix: "csv"
        nameFilters: ["Fișiere CSV (*.csv)"]
        onAccepted: root._save(selectedFile)
        // As the import's chooser: modal for a screen reader, its controls pressable.
        property bool _modalCounted: false
        onVisibleChanged: {
            ZenModal.track(exportDialog, visible)
            if (visible)
                QtDialogAccess.watch(root.Overlay.overlay)
        }
        Component.onDestruction: ZenModal.track(exportDialog, false)
    }
}
