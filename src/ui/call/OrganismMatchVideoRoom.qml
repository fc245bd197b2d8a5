pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// The video room: the first remote tile fills the page, a preview column at
// the right, a shade at the bottom and the control bar over it. Video shows
// through the tiles from the room's web surface below the page.
Item {
    id: root

    objectName: "videoRoom"

    VideoRoomView {
        id: videoRoom
    }

    // The room's web surface paints the room background below the page; a
    // fill here would hide the local preview's video.
    Item {
        objectName: "waitingForParticipants"
        anchors.fill: parent
        visible: videoRoom.waitingForParticipants

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacingLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.white54
            font.pixelSize: 16
            text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.WAITING_PARTICIPANTS"))
            textFormat: Text.PlainText
        }
    }

    Repeater {
        model: videoRoom.mainTile

        ParticipantTile {
            id: mainTile

            required property var model

            objectName: "mainTile"
            width: root.width
            height: root.height
            room: videoRoom
            entry: mainTile.model
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 150
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.transparent }
            GradientStop { position: 1; color: Theme.withAlpha(Theme.black, 0.8) }
        }
    }

    ListView {
        id: previewColumn

        // The tiles' shadows reach this far out of them; the column's clip
        // leaves room for them.
        readonly property int shadowReach: 8

        objectName: "previewColumn"
        anchors.right: parent.right
        anchors.rightMargin: 20 - previewColumn.shadowReach
        anchors.top: parent.top
        anchors.topMargin: 20 - previewColumn.shadowReach
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 150 - previewColumn.shadowReach
        width: 120 + 2 * previewColumn.shadowReach
        topMargin: previewColumn.shadowReach
        bottomMargin: previewColumn.shadowReach
        spacing: 10
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: videoRoom.previewTiles

        delegate: AtomParticipantPip {
            x: previewColumn.shadowReach
            room: videoRoom
        }
    }

    ControlsWidget {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
    }
}
