import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    title: "Vestrana"
    width: 420
    height: 820
    visible: true

    Label {
        anchors.centerIn: parent
        text: "Vestrana"
    }
}
