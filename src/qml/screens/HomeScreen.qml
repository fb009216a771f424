import QtQuick
import QtQuick.Controls
import Vestrana

Item {
    Label {
        anchors.centerIn: parent
        text: SessionConfigNotifier.state.repetitions + "× " + FormulaCatalogue.presetLabel(SessionConfigNotifier.state.cycleDurationUs)
        color: Theme.zen.accent
    }
}
