import QtQuick
import Vestrana

// The name at the top of the idle and playback views, shrunk to the width, never grown.
ZenText {
    // A narrow body spaces the letters less.
    property bool narrow: false

    horizontalAlignment: Text.AlignHCenter
    text: "VESTRANA"
    role: ZenText.LargeTitle
    font.letterSpacing: narrow ? 2 : 4
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 8
    // Named as shown, so voice control finds it by what it reads.
    Accessible.role: Accessible.Heading
    Accessible.name: "Vestrana"
}
