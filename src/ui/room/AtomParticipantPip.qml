import QtQuick
import Quorvane.Components
import Quorvane.Room

// The frame of one preview tile: 120 x 160, rounded, translucent, bordered.
Rectangle {
    id: root

    required property VideoRoomView room
    required property var model

    objectName: "previewTile"
    width: 120
    height: 160
    radius: 16
    color: Theme.withAlpha(Theme.black, 0.5)
    border.color: Theme.white20
    clip: true

    ParticipantTile {
        anchors.fill: parent
        anchors.margins: 1
        room: root.room
        entry: root.model
    }
}
