import QtQuick
import Vestrana

// The number of repetitions, from the presets; a choice applies and closes the
// sheet. "Alt număr" closes it and then asks for the wheel (customWanted), so
// the wheel never opens on top of the sheet.
ZenBottomSheet {
    id: root

    title: "Alege repetările"

    // The sheet is closing for the wheel, which is to take the sheet's
    // returnFocus: sent while the sheet still holds it.
    signal customChosen(Item returnFocus)
    // The sheet is gone: the wheel may open.
    signal customWanted()

    property bool _customRequested: false
    onClosed: {
        if (!_customRequested)
            return
        _customRequested = false
        customWanted()
    }

    RepetitionsPickerContent {
        width: parent.width
        currentValue: SessionConfigNotifier.state.repetitions
        onSelected: (value) => {
            SessionConfigNotifier.updateRepetitions(value)
            root.close()
        }
        onCustomTap: {
            root._customRequested = true
            root.customChosen(root.returnFocus)
            root.close()
        }
    }
}
