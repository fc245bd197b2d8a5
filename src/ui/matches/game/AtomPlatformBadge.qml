import QtQuick
import Quorvane.Components

// A platform's badge: its icon at 30 x 30 in the colour, on a panel filled with
// the colour at 10 % and outlined with it at 30 %.
Rectangle {
    id: root

    property color tint: Theme.white
    property string asset

    implicitWidth: 30 + 2 * Theme.spacingSmall
    implicitHeight: 30 + 2 * Theme.spacingSmall
    radius: 12
    color: Theme.withAlpha(root.tint, 0.10)
    border.color: Theme.withAlpha(root.tint, 0.30)
    border.width: 1

    AtomPlatformIcon {
        anchors.centerIn: parent
        width: 30
        height: 30
        asset: root.asset
        tint: root.tint
    }
}
