import QtQuick
import Vestrana

// The keyboard shortcuts, one row each: the keys, then what they do.
ZenBottomSheet {
    id: root

    title: "Scurtături de tastatură"

    readonly property var entries: [
        { keys: "Tab, Shift+Tab", action: "Trece la controlul următor sau anterior" },
        { keys: "Săgeți", action: "Mută alegerea într-o listă de opțiuni" },
        { keys: "Enter, Spațiu", action: "Apasă butonul ales" },
        { keys: "Spațiu", action: "Pauză sau continuare, când niciun buton nu este ales" },
        { keys: "Escape", action: "Întreabă dacă oprești sesiunea, închide fereastra deschisă sau revine" },
        { keys: "Taste media", action: "Pornește, pune pauză, continuă sau oprește sesiunea" },
        { keys: "Ctrl+Q", action: "Închide aplicația" },
        { keys: "F1, ?", action: "Arată această listă" }
    ]

    Column {
        width: parent.width
        spacing: Theme.zen.spacingSm

        Repeater {
            model: root.entries

            delegate: Item {
                id: row
                required property var modelData
                objectName: "shortcutRow"
                width: parent.width
                implicitHeight: Math.max(keys.implicitHeight, action.implicitHeight)
                height: implicitHeight
                // One line to a screen reader: the keys, then what they do.
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.keys + ": " + modelData.action

                ZenText {
                    id: keys
                    width: parent.width * 0.35
                    text: row.modelData.keys
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                ZenText {
                    id: action
                    anchors.left: keys.right
                    anchors.leftMargin: Theme.zen.spacingSm
                    anchors.right: parent.right
                    text: row.modelData.action
                    color: Theme.zen.textSecondary
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
