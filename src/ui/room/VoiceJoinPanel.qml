import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Room

// The match room's voice-room panel: for a running match's owner and joined
// players while no room is held; its button joins and opens the room page.
Item {
    id: root

    property string matchId

    objectName: "voiceJoinPanel"
    visible: view.shown
    implicitWidth: panel.implicitWidth
    implicitHeight: visible ? panel.implicitHeight : 0

    VoiceJoinView {
        id: view

        matchId: root.matchId
    }

    MoleculeSessionPanel {
        id: panel

        anchors.fill: parent
        iconName: "sensors"
        iconColor: Theme.blueAccent
        title: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.MATCH_ROOM_TITLE"))
        subtitle: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.MATCH_ROOM_ACTIVE"))
        trailing: Button {
            objectName: "joinRoomButton"
            enabled: !view.busy
            text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.JOIN_ROOM"))
            palette.button: Theme.blueAccent
            palette.buttonText: Theme.white
            highlighted: true
            onClicked: view.join()
        }
    }
}
