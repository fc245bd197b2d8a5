import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Call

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
        // White on blue accent with a camera, its text as it stands (the
        // Material style would colour it with its accent and capitalise it).
        trailing: Button {
            id: joinButton

            objectName: "joinRoomButton"
            enabled: !view.busy
            opacity: enabled ? 1 : 0.5
            text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.JOIN_ROOM"))
            onClicked: view.join()

            background: Rectangle {
                implicitHeight: 36
                radius: 4
                color: joinButton.down ? Theme.withAlpha(Theme.blueAccent, 0.8) : Theme.blueAccent
            }
            contentItem: Row {
                spacing: Theme.spacingSmall

                AtomIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "videocam"
                    size: 18
                    color: Theme.white
                    font.capitalization: Font.MixedCase
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: joinButton.text
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontBody
                }
            }
        }
    }
}
