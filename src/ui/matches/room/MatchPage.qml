import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Call
import Quorvane.Matches
import Quorvane.Services

// The room of one match ("/match/:id"): a progress indicator until the match
// with its game is known (or what failed, with a retry and a way back), then the sidebar beside the header, the live-session
// panels, the group chat and the chat bar.
Item {
    id: root

    // The page's own path parameters, as a plain script object.
    readonly property var parameters: route.pathParameters

    objectName: "matchPage"

    PageRoute {
        id: route
    }

    MatchRoomController {
        id: controller

        matchId: root.parameters.id ?? ""
        shown: root.visible
    }

    BusyIndicator {
        objectName: "matchPageSpinner"
        anchors.centerIn: parent
        visible: !controller.hasMatch && !controller.loadFailed
        running: visible
    }

    Column {
        objectName: "matchPageError"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 2 * Theme.spacingLarge)
        spacing: Theme.spacingLarge
        visible: controller.loadFailed

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: (TranslationProvider.revision, controller.loadFailureKey === "" ? "" : TranslationProvider.text(controller.loadFailureKey))
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingMedium

            Button {
                objectName: "matchPageBack"
                text: (TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK"))
                onClicked: controller.leave()
            }

            Button {
                objectName: "matchPageRetry"
                text: (TranslationProvider.revision, TranslationProvider.text("GENERAL.RETRY"))
                onClicked: controller.retry()
            }
        }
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
                    id: lanSlot

                    objectName: "lanPanelSlot"
                    width: parent.width
                    active: controller.showsLan
                    visible: active
                    Component.onCompleted: lanSlot.setSource(Qt.resolvedUrl("MatchRoomLanSlot.qml"), {
                        "matchId": controller.matchId
                    })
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

                // The chat bar's Loader builds this button: a bound component
                // cannot be built by a Loader on Qt 6.4, so the page stays unbound
                // and the button reaches the page's ids from its own context.
                joinButton: Component {
                    MatchRoomJoinButton {
                        width: chatBar.width - 32 // qmllint disable unqualified
                        room: controller // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
