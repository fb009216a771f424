import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vestrana

ApplicationWindow {
    id: window
    title: "Vestrana"
    width: 420
    height: 820
    visible: true
    color: Theme.zen.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.zen.accent
    Material.background: Theme.zen.background

    HomeScreen {
        anchors.fill: parent
    }
}
