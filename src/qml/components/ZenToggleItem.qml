import QtQml

// One labelled switch of a ZenToggleGroup. The host decides what a change does.
QtObject {
    property string label
    property bool value
    // Asked for when the user flips the switch; carries the position asked for.
    signal changed(bool requested)
}
