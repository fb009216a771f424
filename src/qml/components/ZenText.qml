import QtQuick
import Vestrana

// Text in one of the app's type roles, sized by the window's text scale.
Text {
    id: root

    enum Role { LargeTitle, MediumTitle, LargeBody, MediumBody, SmallBody }

    property int role: ZenText.MediumBody
    // Size before scaling; the role decides it unless a component sets its own.
    property real size: [24, 20, 18, 16, 14][role]
    property real lineHeightFactor: [1.4, 1.4, 1.5, 1.5, 1.4][role]
    readonly property real textScale: ZenTextScale.factor(Window.width)

    color: role === ZenText.LargeTitle || role === ZenText.SmallBody ? Theme.zen.textSecondary
                                                                      : Theme.zen.textPrimary
    font.family: "DejaVu Sans"
    font.pixelSize: Math.round(size * textScale)
    font.weight: role === ZenText.LargeTitle || role === ZenText.MediumTitle ? Font.Medium : Font.Normal
    font.letterSpacing: role === ZenText.LargeTitle ? 4 : 0
    // Line height as a multiple of the font size. Qt puts a line's extra height
    // below its glyphs, so a single line keeps the font's own spacing and stays centred.
    // An emptied text keeps its old lineCount until laid out again, and each of
    // these two writes lays it out: read lineCount only while there is text.
    lineHeightMode: text !== "" && lineCount > 1 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: text !== "" && lineCount > 1 ? Math.round(font.pixelSize * lineHeightFactor) : 1.0
}
