pragma ComponentBehavior: Bound

import QtQuick
import Quorvane.Components
import Quorvane.Call

// The frame of one preview tile: 120 x 160, rounded, translucent, bordered,
// with a drop shadow; the tile inside is rounded to the frame's inner corners.
// A video shows through from the web surface below the page, so the fill is
// left out while the tile shows one (it would dim the video), the shadow is
// drawn only outside the frame, and the web page rounds the video itself.
Rectangle {
    id: root

    required property VideoRoomView room
    required property var model

    objectName: "previewTile"
    width: 120
    height: 160
    radius: 16
    color: root.model.showsVideo ? Theme.transparent : Theme.withAlpha(Theme.black, 0.5)
    border.color: Theme.white20

    // The shadow: rings around the frame, each fainter than the one inside it.
    Item {
        objectName: "previewTileShadow"
        anchors.fill: parent
        z: -1

        Repeater {
            model: 8

            Rectangle {
                id: ring

                required property int index
                readonly property int reach: ring.index + 1

                x: -ring.reach
                y: -ring.reach + Math.min(ring.reach, 2)
                width: root.width + 2 * ring.reach
                height: root.height + 2 * ring.reach
                radius: root.radius + ring.reach
                color: Theme.transparent
                border.width: 1
                border.color: Theme.withAlpha(Theme.black, 0.3 * (1 - ring.index / 8))
            }
        }
    }

    ParticipantTile {
        id: tile

        anchors.fill: parent
        anchors.margins: 1
        room: root.room
        entry: root.model
        cornerRadius: root.radius - 1
    }
}
