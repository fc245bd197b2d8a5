import QtQuick
import Quorvane.Components
import Quorvane.Call

// The frame of one preview tile: 120 x 160, rounded, translucent, bordered.
// A video shows through from the web surface below the page, so the fill is
// left out while the tile shows one: it would dim the video.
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
    clip: true

    ParticipantTile {
        anchors.fill: parent
        anchors.margins: 1
        room: root.room
        entry: root.model
    }
}
