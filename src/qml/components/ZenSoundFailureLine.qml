import QtQuick
import Vestrana

// The one calm line under the controls when the sound could not be played.
// Screen readers get it as an alert, so it is spoken when it appears.
ZenText {
    id: root

    // Which button the user presses to try again, as the screen reader names
    // it; on screen that button is the round one with ▶, which the line names.
    property string retryLabel: "Continuă"

    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    role: ZenText.SmallBody
    text: "Sunetul nu poate fi redat. Apasă butonul ▶ pentru a reîncerca."

    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Sunetul nu poate fi redat. Apasă " + retryLabel + " pentru a reîncerca."
    Accessible.ignored: !visible
}
