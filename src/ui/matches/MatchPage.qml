import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Room
import Quorvane.Matches
import Quorvane.Services

// The room of one match ("/match/:id"): a progress indicator until the match
// with its game is known, then the sidebar beside the header, the live-session
// panels, the group chat and the chat bar.
Item {
    id: root

    objectName: "matchPage"

    MatchRoomController {
        id: controller

        matchId: Router.pathParameters.id ?? ""
    }

    BusyIndicator {
        objectName: "matchPageSpinner"
        anchors.centerIn: parent
        visible: !controller.hasMatch
        running: visible
    }

    OrganismSlidingSidebarLayout {
        anchors.fill: parent
        visible: controller.hasMatch
        sidebarWidth: 280

        sidebar: MatchRoomSidebar {
            room: controller
        }

        content: Item {
            MatchRoomHeader {
                id: header

                width: parent.width
                room: controller
            }

            Column {
                id: panels

                y: header.height
                width: parent.width

                Item {
                    objectName: "voiceRoomSlot"
                    width: parent.width
                    implicitHeight: voicePanel.implicitHeight > 0 ? voicePanel.implicitHeight + 16 : 0

                    VoiceJoinPanel {
                        id: voicePanel

                        x: 16
                        y: 8
                        width: parent.width - 32
                        matchId: controller.matchId
                    }
                }

                Loader {
                    objectName: "lanPanelSlot"
                    width: parent.width
                    active: controller.showsLan
                    visible: active

                    sourceComponent: Item {
                        implicitHeight: lanPanel.implicitHeight + 16

                        MoleculeLanSessionPanel {
                            id: lanPanel

                            x: 16
                            y: 8
                            width: parent.width - 32
                            matchId: controller.matchId
                        }
                    }
                }
            }

            MatchRoomChat {
                y: panels.y + panels.height
                width: parent.width
                height: parent.height - y - chatBar.height
                room: controller
            }

            MoleculeMatchChatInput {
                id: chatBar

                objectName: "matchChatBar"
                y: parent.height - height
                width: parent.width
                match: controller.matchRow
                conversation: controller.matchId
                messageType: 2

                joinButton: Component {
                    MatchRoomJoinButton {
                        width: chatBar.width - 32
                        room: controller
                    }
                }
            }
        }
    }
}
