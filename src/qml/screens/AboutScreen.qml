import QtQuick
import QtQuick.Controls
import Vestrana

// Who made the app and how: the version, the licence, where the voices and the
// music come from, and the folders that hold the user's files. Back or Escape
// closes it.
Page {
    id: root
    objectName: "aboutScreen"

    function _close() {
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    focus: true
    Keys.onEscapePressed: _close()
    Keys.onBackPressed: _close()
    StackView.onActivated: forceActiveFocus()

    background: Rectangle { color: Theme.zen.background }

    header: Item {
        implicitHeight: 64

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
            text: "Despre Vestrana"
            role: ZenText.MediumTitle
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    // A paragraph a screen reader reads as it is written.
    component Paragraph: ZenText {
        width: parent.width
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component SectionTitle: ZenText {
        width: parent.width
        topPadding: Theme.zen.spacingMd
        role: ZenText.SmallBody
        font.weight: Font.Medium
        font.letterSpacing: 1
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ZenLazyPopup {
        id: shortcutsSheet
        host: root
        source: Qt.resolvedUrl("../components/ShortcutsSheet.qml")
        properties: ({ objectName: "shortcutsSheet" })
    }

    ZenFlickable {
        id: scroller
        objectName: "aboutText"
        anchors.fill: parent
        contentHeight: column.implicitHeight

        Column {
            id: column
            // The column home and the journal keep in the middle of a wide window.
            width: Math.min(scroller.width - 2 * Theme.zen.spacingLg, 560)
            x: (scroller.width - width) / 2
            spacing: Theme.zen.spacingSm
            bottomPadding: Theme.zen.spacingXl

            ZenText {
                objectName: "aboutName"
                width: parent.width
                text: "VESTRANA"
                role: ZenText.LargeTitle
                Accessible.ignored: true
            }

            Paragraph {
                objectName: "aboutVersion"
                text: "Versiunea " + AppInfo.version
                color: Theme.zen.accent
            }

            Paragraph {
                text: "Sesiuni ghidate de binecuvântare: o formulă rostită, repetată de câte ori alegi, "
                      + "cu muzică liniștită după fiecare repetare."
            }

            SectionTitle { text: "TASTATURĂ" }

            Paragraph {
                text: "Totul se poate face și doar cu tastatura. F1 sau ? arată oricând scurtăturile."
            }

            ZenButton {
                objectName: "shortcutsButton"
                text: "Scurtături de tastatură"
                Accessible.name: text
                onActivated: shortcutsSheet.open()
            }

            SectionTitle { text: "LICENȚĂ" }

            Paragraph {
                objectName: "aboutLicence"
                text: "Vestrana este software liber: îl poți folosi, studia, modifica și distribui în condițiile "
                      + "licenței GNU General Public License, versiunea 3 sau, la alegerea ta, orice versiune "
                      + "ulterioară. Vine fără nicio garanție."
            }

            SectionTitle { text: "VOCI ȘI MUZICĂ" }

            Paragraph {
                objectName: "aboutCredits"
                text: "Formulele sunt rostite de o voce sintetizată: vocea românească a programului espeak-ng, "
                      + "într-o variantă bărbătească și una femeiască, potrivită ca durată și volum cu sox. "
                      + "Muzica de fundal și gongul sunt sintetizate din tonuri cu sox. Niciun sunet nu este "
                      + "înregistrat de la o persoană sau de la un instrument."
            }

            SectionTitle { text: "UNDE SUNT PĂSTRATE DATELE" }

            Paragraph {
                objectName: "aboutPreferences"
                text: "Alegerile tale: " + AppInfo.preferencesFile
            }

            Paragraph {
                objectName: "aboutRecordings"
                text: "Formulele înregistrate de tine: " + AppInfo.recordingsFolder
            }

            Paragraph {
                objectName: "aboutJournal"
                text: "Jurnalul sesiunilor: " + AppInfo.journalFile
            }
        }
    }
}
