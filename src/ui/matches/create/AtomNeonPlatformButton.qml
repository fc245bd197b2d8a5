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

    contentItem: AtomNeonPlatformPanel {
        platformId: root.platformId
        asset: root.asset
        accent: root.accent
        iconHeight: TileRules.neonIconHeight(root.Window.width, root.iconSize)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
