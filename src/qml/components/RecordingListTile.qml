import QtQuick
import QtQuick.Controls
import Vestrana

// One of the user's recordings: selection mark, name, length and a menu to
// rename or delete it. The host decides what a tap or a menu choice does.
// The row and its menu button are siblings under a plain item: assistive
// technology is shown no children of a button, so a button nested in the row
// could never be reached.
Item {
    id: root

    required property var recording
    property bool isSelected

    // The option group the row belongs to, and whether it is the group's Tab stop.
    property alias optionScope: row.arrowScope
    property bool tabStop: true
    // Where the focus goes back to when a dialog opened from the menu closes.
    readonly property Item optionsButton: menuButton

    signal tap()
    signal renameRequested()
    signal deleteRequested()

    readonly property string durationText: DurationText.length(recording.durationUs)

    implicitHeight: 56

    ZenOption {
        id: row
        objectName: "recordingRow"
        anchors.fill: parent
        radius: 12
        ripple: true
        onTap: root.tap()
        focusPolicy: root.tabStop || activeFocus ? Qt.TabFocus : Qt.NoFocus

        Accessible.name: root.recording.name + ", " + root.durationText
        selected: root.isSelected

        ZenRadio {
            id: radio
            anchors.left: parent.left
            anchors.leftMargin: Theme.zen.spacingMd
            anchors.verticalCenter: parent.verticalCenter
            selected: root.isSelected
        }

        ZenText {
            objectName: "recordingName"
            anchors.left: radio.right
            anchors.leftMargin: Theme.zen.spacingMd
            anchors.right: duration.left
            anchors.rightMargin: Theme.zen.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            text: root.recording.name
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }

        // DejaVu Sans draws its digits at one width, so the clock does not jitter.
        // It ends where the menu button, drawn over the row, begins.
        ZenText {
            id: duration
            objectName: "recordingDuration"
            anchors.right: parent.right
            anchors.rightMargin: menuButton.width + menuButton.anchors.rightMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.durationText
            role: ZenText.SmallBody
            Accessible.ignored: true
        }
    }

    ZenPressable {
        id: menuButton
        objectName: "recordingMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: Theme.zen.spacingXs
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 22
        ripple: true
        Accessible.name: "Opțiuni pentru " + root.recording.name
        // Under the button and ending with it: the button sits at the row's
        // right end, and a menu starting there would run past the window.
        onTap: menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)

        ZenIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "more"
            color: Theme.zen.textSecondary
        }
    }

    component MenuEntry: MenuItem {
        id: entry
        property string iconName
        Accessible.name: text
        // Qt 6.4 gives a menu item no press action of its own: trigger it as a click does.
        Accessible.onPressAction: entry.triggered()
        contentItem: Row {
            spacing: Theme.zen.spacingSm
            ZenIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: entry.iconName
                color: Theme.zen.textPrimary
            }
            ZenText {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                Accessible.ignored: true
            }
        }
    }

    Menu {
        id: menu
        objectName: "recordingMenu"

        MenuEntry {
            objectName: "renameEntry"
            text: "Redenumește"
            iconName: "edit"
            onTriggered: root.renameRequested()
        }
        MenuEntry {
            objectName: "deleteEntry"
            text: "Șterge"
            iconName: "delete"
            onTriggered: root.deleteRequested()
        }
    }
}
