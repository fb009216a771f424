import QtQuick
import Vestrana

// Asked when the window is closed while a session plays: closing ends it.
ZenDialog {
    title: "Sesiunea este în desfășurare. O închei?"
    cancelText: "Continuă sesiunea"
    confirmText: "Închide"
}
