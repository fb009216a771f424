pragma Singleton
import QtQuick
import Vestrana

// The one text scale of the app: the platform's own text factor times the
// width-based scale, so every text grows with the window by up to 40 %.
QtObject {
    // Desktop platforms have no separate text-size setting; font sizes already follow the DPI.
    readonly property real platformFactor: 1.0

    function factor(windowWidth) {
        return platformFactor * Theme.fontScale(windowWidth)
    }

    function pixelSize(baseSize, windowWidth) {
        return Math.round(baseSize * factor(windowWidth))
    }
}
