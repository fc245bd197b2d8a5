import QtQuick
import Quorvane.Components

// A round avatar frame with the user's picture from the shared image cache.
Rectangle {
    id: root

    property string thumb
    property real avatarRadius: 20
    property color ring: "transparent"

    width: root.avatarRadius * 2
    height: root.avatarRadius * 2
    radius: root.avatarRadius
    color: Theme.withAlpha(Theme.grey, 0.35)
    border.width: root.ring.a > 0 ? 1 : 0
    border.color: root.ring

    Image {
        anchors.fill: parent
        anchors.margins: root.avatarRadius * 0.15
        source: root.thumb !== "" ? Images.netRound(root.thumb) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
}
