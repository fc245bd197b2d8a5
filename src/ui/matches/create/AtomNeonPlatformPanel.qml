import QtQuick
import Quorvane.Components
import Quorvane.Matches

// The face of a neon platform button: the tinted icon on a dark panel, a soft
// ring in the accent around the panel.
Item {
    id: root

    property int platformId
    property string asset
    property color accent
    property real iconHeight

    implicitWidth: panel.width + 8
    implicitHeight: panel.height + 8

    Rectangle {
        anchors.fill: panel
        anchors.margins: -1
        radius: 13
        color: Theme.transparent
        border.width: 2
        border.color: Theme.withAlpha(root.accent, 0.3)
    }

    Rectangle {
        id: panel

        anchors.centerIn: parent
        width: icon.width + 40
        height: icon.height + 40
        radius: 12
        color: Theme.sideMenu

        AtomPlatformIcon {
            id: icon

            anchors.centerIn: parent
            height: root.iconHeight
            width: implicitWidth
            asset: root.asset
            tint: TileRules.neonTint(root.platformId)
        }
    }
}
