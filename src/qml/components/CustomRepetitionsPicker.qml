import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vestrana

// A wheel of every count from 1 to 49. Open it with openWith(current);
// confirmed(n) reports the choice, and cancelling or a tap outside reports nothing.
ZenDialog {
    id: root

    signal confirmed(int value)

    property int initialValue: 1
    // Follows the wheel's centre item, also while it is still turning.
    property int choice: 1

    function openWith(value) {
        initialValue = value
        choice = value
        wheel.currentIndex = value - 1
        open()
    }

    function confirm() {
        const value = choice
        close()
        confirmed(value)
    }

    cardWidth: 340

    title: "Alege alt număr de repetări"

    header: ZenText {
        objectName: "dialogTitle"
        text: root.title
        role: ZenText.MediumTitle
        horizontalAlignment: Text.AlignHCenter
        topPadding: Theme.zen.spacingLg
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // A spin box to assistive technology, around the wheel (a control of its
    // own would have its role replaced by the wheel's): Qt's value interface
    // reads value, minimumValue, maximumValue and stepSize, and a value it
    // writes turns the wheel.
    Item {
        id: spinBox
        objectName: "repetitionsSpinBox"
        width: parent.width
        height: 200

        property int value: 1
        readonly property int from: 1
        readonly property int to: FormulaCatalogue.maxRepetitions
        readonly property int stepSize: 1
        readonly property int minimumValue: from
        readonly property int maximumValue: to
        onValueChanged: {
            const index = Math.max(from, Math.min(to, value)) - 1
            if (index !== wheel.currentIndex)
                wheel.currentIndex = index
        }

        Accessible.role: Accessible.SpinBox
        Accessible.name: "Repetări"
        Accessible.onIncreaseAction: value = Math.min(to, value + 1)
        Accessible.onDecreaseAction: value = Math.max(from, value - 1)

        // Band behind the centre item.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 40
            radius: 12
            color: Theme.zen.surfaceVariant
        }

        Tumbler {
            id: wheel
            objectName: "repetitionsWheel"
            anchors.fill: parent
            model: FormulaCatalogue.maxRepetitions
            visibleItemCount: 5
            wrap: false
            focus: true
            activeFocusOnTab: true
            // Enter takes the count shown, as "Confirmă" does.
            Keys.onReturnPressed: root.confirm()
            Keys.onEnterPressed: root.confirm()
            onCurrentIndexChanged: {
                root.choice = currentIndex + 1
                spinBox.value = currentIndex + 1
            }

            delegate: ZenText {
                required property int index
                text: index + 1
                role: ZenText.LargeBody
                size: 22
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: index === wheel.currentIndex ? Theme.zen.accent : Theme.zen.textPrimary
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2 + 0.5)
                Accessible.name: text
            }

            Rectangle {
                anchors.fill: parent
                visible: wheel.visualFocus
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: Theme.zen.accent
            }
        }
    }

    footer: RowLayout {
        spacing: Theme.zen.spacingSm

        Item { Layout.preferredWidth: Theme.zen.spacingMd }
        ZenButton {
            objectName: "cancelButton"
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.zen.spacingMd
            text: "Anulează"
            textColor: Theme.zen.textSecondary
            Accessible.name: "Anulează"
            onActivated: root.close()
        }
        ZenButton {
            objectName: "confirmButton"
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.zen.spacingMd
            text: "Confirmă"
            highlighted: true
            Accessible.name: "Confirmă selecția"
            onActivated: root.confirm()
        }
        Item { Layout.preferredWidth: Theme.zen.spacingMd }
    }
}
