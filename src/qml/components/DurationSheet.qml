import QtQuick
import Vestrana

// The cycle length, chosen from the presets; a choice applies and closes the sheet.
ZenBottomSheet {
    id: root

    title: "Alege durata"

    DurationPickerContent {
        width: parent.width
        selectedDurationUs: SessionConfigNotifier.state.cycleDurationUs
        onSelected: (durationUs) => {
            SessionConfigNotifier.updateDurationUs(durationUs)
            root.close()
        }
    }
}
