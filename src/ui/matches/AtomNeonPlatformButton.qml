import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// A neon platform button: the platform's icon tinted towards white on a dark
// panel with a soft glow, inside a rounded outline in the platform's accent.
Button {
    id: root

    property int platformId
    property string asset
    property int iconSize: 20
    readonly property color accent: TileRules.neonColor(root.platformId)

    objectName: "neonPlatform" + root.platformId
    padding: 0
    flat: true

    background: Rectangle {
        radius: 22
        color: Theme.transparent
        border.width: 1.5
        border.color: Theme.withAlpha(root.accent, 0.7)
    }

    contentItem: Item {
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
                height: TileRules.neonIconHeight(root.Window.width, root.iconSize)
                width: implicitWidth
                asset: root.asset
                tint: TileRules.neonTint(root.platformId)
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
