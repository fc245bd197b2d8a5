import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Matches
import Quorvane.Services

// The room of one match ("/match/:id"): a progress indicator until the match
// with its game is known, then the sidebar beside the header, the live-session
// panels, the group chat and the chat bar.
Item {
    id: root

    objectName: "matchPage"

    MatchRoomController {
        id: room

        matchId: Router.pathParameters.id ?? ""
    }

    BusyIndicator {
        objectName: "matchPageSpinner"
        anchors.centerIn: parent
        visible: !room.hasMatch
        running: visible
    }

    OrganismSlidingSidebarLayout {
        anchors.fill: parent
        visible: room.hasMatch
        sidebarWidth: 280

        sidebar: MatchRoomSidebar {
            room: room
        }

        content: Item {
            MatchRoomHeader {
                id: header

                width: parent.width
                room: room
            }

            Column {
                id: panels

                y: header.height
                width: parent.width

                // The voice-room panel goes here; it needs the match id.
                Loader {
                    objectName: "voiceRoomSlot"

                    property string matchId: room.matchId

                    width: parent.width
                }

                Loader {
                    objectName: "lanPanelSlot"
                    width: parent.width
                    active: room.showsLan
                    visible: active

                    sourceComponent: Item {
                        implicitHeight: lanPanel.implicitHeight + 16

                        MoleculeLanSessionPanel {
                            id: lanPanel

                            x: 16
                            y: 8
                            width: parent.width - 32
                            matchId: room.matchId
                        }
                    }
                }
            }

            MatchRoomChat {
                y: panels.y + panels.height
                width: parent.width
                height: parent.height - y - chatBar.height
                room: room
            }

            MoleculeMatchChatInput {
                id: chatBar

                objectName: "matchChatBar"
                y: parent.height - height
                width: parent.width
                match: room.matchRow
                conversation: room.matchId
                messageType: 2

                joinButton: Component {
                    MatchRoomJoinButton {
                        width: chatBar.width - 32
                        room: room
                    }
                }
            }
        }
    }
}
