import QtQuick
import Vestrana

// Asked before the window closes mid-session, and before Escape stops a
// session (its confirming text set to match): confirming ends the session.
ZenDialog {
    title: "Sesiunea este în desfășurare. O închei?"
    cancelText: "Continuă sesiunea"
    confirmText: "Închide"
}
