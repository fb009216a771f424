import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vestrana

// The "Memento zilnic" sheet: the daily reminder on or off, its time, its
// days, whether a day already practised is skipped, and when the next one
// comes. Every change is stored at once by the holder.
ZenBottomSheet {
    id: root

    title: "Memento zilnic"

    onAboutToShow: ReminderNotifier.refresh()

    readonly property var _dayNames: ["Luni", "Marți", "Miercuri", "Joi", "Vineri", "Sâmbătă", "Duminică"]

    // A number as two digits, with arrows and buttons, whose value a screen
    // reader reads and sets.
    component TimeSpin: Column {
        id: field
        property string label
        property int value
        property int maximum
        signal adjusted(int value)

        spacing: Theme.zen.spacingXs

        ZenText {
            text: field.label
            color: Theme.zen.textSecondary
            Accessible.ignored: true
        }
        SpinBox {
            id: spin
            objectName: field.objectName + "Spin"
            from: 0
            to: field.maximum
            value: field.value
            wrap: true
            focusPolicy: Qt.StrongFocus
            Material.accent: Theme.zen.accent
            Material.foreground: Theme.zen.textPrimary
            textFromValue: (v) => (v < 10 ? "0" : "") + v
            valueFromText: (t) => parseInt(t, 10)
            // Named here too for what reads it before assistive technology is active.
            Accessible.role: Accessible.SpinBox
            Accessible.name: field.label
            Accessible.description: textFromValue(value)
            // Qt's accessibility bridge reads the range under these names, not from/to.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            // One Tab stop per field: the text inside is not a stop of its own.
            Component.onCompleted: contentItem.activeFocusOnTab = false
            // The arrows, the buttons and assistive technology all move the value.
            onValueChanged: if (value !== field.value) field.adjusted(value)
        }
    }

    Column {
        width: parent.width
        spacing: Theme.zen.spacingMd

        ZenToggleGroup {
            objectName: "reminderSwitch"
            x: Theme.zen.spacingLg
            width: parent.width - 2 * Theme.zen.spacingLg
            color: Theme.zen.background
            items: [
                ZenToggleItem {
                    label: "Memento zilnic"
                    value: ReminderNotifier.enabled
                    onChanged: (requested) => ReminderNotifier.setEnabled(requested)
                }
            ]
        }

        // Side by side where they fit, else the minute below the hour.
        Flow {
            x: Theme.zen.spacingLg
            width: parent.width - 2 * Theme.zen.spacingLg
            spacing: Theme.zen.spacingMd
            TimeSpin {
                objectName: "hour"
                label: "Ora"
                maximum: 23
                value: ReminderNotifier.hour
                onAdjusted: (v) => ReminderNotifier.setHour(v)
            }
            TimeSpin {
                objectName: "minute"
                label: "Minutul"
                maximum: 59
                value: ReminderNotifier.minute
                onAdjusted: (v) => ReminderNotifier.setMinute(v)
            }
        }

        Flow {
            objectName: "days"
            x: Theme.zen.spacingLg
            width: parent.width - 2 * Theme.zen.spacingLg
            spacing: Theme.zen.spacingSm

            Repeater {
                model: 7
                delegate: ZenCheck {
                    id: day
                    required property int index
                    readonly property bool chosen: (ReminderNotifier.weekdays >> index) & 1
                    objectName: "day" + index
                    text: root._dayNames[index]
                    on: chosen
                    radius: height / 2
                    implicitHeight: 44
                    implicitWidth: dayLabel.implicitWidth + 2 * Theme.zen.spacingMd
                    onTap: ReminderNotifier.setDay(index, !chosen)

                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: day.chosen ? Theme.zen.accent : "transparent"
                        border.width: day.chosen ? 0 : 1
                        border.color: Theme.zen.border
                    }
                    ZenText {
                        id: dayLabel
                        anchors.centerIn: parent
                        text: (day.chosen ? "✓ " : "") + day.text
                        color: day.chosen ? Theme.zen.onAccent : Theme.zen.textSecondary
                        Accessible.ignored: true
                    }
                }
            }
        }

        ZenToggleGroup {
            objectName: "practisedSwitch"
            x: Theme.zen.spacingLg
            width: parent.width - 2 * Theme.zen.spacingLg
            color: Theme.zen.background
            items: [
                ZenToggleItem {
                    label: "Doar dacă nu am practicat azi"
                    value: ReminderNotifier.onlyIfNotPractised
                    onChanged: (requested) => ReminderNotifier.setOnlyIfNotPractised(requested)
                }
            ]
        }

        ZenText {
            objectName: "nextReminder"
            x: Theme.zen.spacingLg
            width: parent.width - 2 * Theme.zen.spacingLg
            bottomPadding: Theme.zen.spacingMd
            text: ReminderNotifier.nextText
            color: Theme.zen.textSecondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
