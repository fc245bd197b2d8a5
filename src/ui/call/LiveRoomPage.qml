import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// The page of "/room": by the room holder's status a waiting text, a
// disconnected text, a spinner, the video room, or "Error" (the view leaves
// the room and goes back one second later).
Item {
    id: root

    objectName: "liveRoomPage"

    RoomPageView {
        id: view

        shown: root.visible
    }

    Text {
        objectName: "roomStatusText"
        anchors.centerIn: parent
        visible: view.mode === RoomPageView.Waiting || view.mode === RoomPageView.Disconnected
                 || view.mode === RoomPageView.Failed
        color: Theme.white
        font.pixelSize: Theme.fontBody
        text: (TranslationProvider.revision, view.mode === RoomPageView.Waiting
               ? TranslationProvider.text("LIVE_ROOM.WAITING_CONNECTION")
               : view.mode === RoomPageView.Disconnected ? TranslationProvider.text("LIVE_ROOM.DISCONNECTED")
                                                          : TranslationProvider.text("LIVE_ROOM.ERROR"))
        textFormat: Text.PlainText
    }

    BusyIndicator {
        objectName: "roomSpinner"
        anchors.centerIn: parent
        visible: view.mode === RoomPageView.Connecting
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: view.mode === RoomPageView.Room

        sourceComponent: OrganismMatchVideoRoom {}
    }
}
