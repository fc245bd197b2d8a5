import QtQuick
import Quorvane.Lan

// The room's LAN session panel with its margins, for a match with LAN play.
Item {
    id: root

    required property string matchId

    implicitHeight: lanPanel.implicitHeight + 16

    MoleculeLanSessionPanel {
        id: lanPanel

        x: 16
        y: 8
        width: root.width - 32
        matchId: root.matchId
    }
}
