pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The owner's players tab: the joined players with a block button and the
// blocked users with an unblock button, each action confirmed first.
Flickable {
    id: root

    required property MatchRoomController room
    property string pendingUser
    property bool pendingBlock: true

    objectName: "matchDialogPlayers"
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    function ask(userId, block) {
        root.pendingUser = userId;
        root.pendingBlock = block;
        confirm.open();
    }

    MatchPlayersManager {
        id: manager

        matchId: root.room.matchId
        joinedIds: root.room.joined
        blockedIds: root.room.blocked
        ownUserId: UserBloc.userId
    }

    MatchConfirmDialog {
        id: confirm

        objectName: "matchPlayerConfirm"
        title: TranslationProvider.revision, TranslationProvider.text(root.pendingBlock ? "MATCH.BLOCK_USER" : "MATCH.UNBLOCK_USER")
        question: TranslationProvider.revision, TranslationProvider.text(root.pendingBlock ? "MATCH.BLOCK_USER_QUESTION"
                                                                                           : "MATCH.UNBLOCK_USER_QUESTION")
        onAccepted: root.pendingBlock ? manager.block(root.pendingUser) : manager.unblock(root.pendingUser)
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: manager.loading
        running: visible
    }

    component PlayerRow: Row {
        id: playerRow

        required property var modelData
        property bool blocked: false

        objectName: (playerRow.blocked ? "blockedUser_" : "joinedPlayer_") + playerRow.modelData.username
        width: column.width
        spacing: 12

        ChatAvatar {
            thumb: playerRow.modelData.thumb
            anchors.verticalCenter: parent.verticalCenter
        }

        Column {
            width: playerRow.width - 40 - 48 - 24
            anchors.verticalCenter: parent.verticalCenter

            Label {
                width: parent.width
                text: playerRow.modelData.name
                textFormat: Text.PlainText
                color: Theme.white
                elide: Text.ElideRight
            }

            Label {
                width: parent.width
                text: playerRow.modelData.username
                textFormat: Text.PlainText
                color: Theme.white54
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }

        ToolButton {
            objectName: playerRow.blocked ? "unblockButton" : "blockButton"
            font.capitalization: Font.MixedCase
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.ask(playerRow.modelData.id, !playerRow.blocked)
            ToolTip.visible: hovered
            ToolTip.text: TranslationProvider.revision, TranslationProvider.text(playerRow.blocked ? "MATCH.UNBLOCK_USER"
                                                                                                 : "MATCH.BLOCK_USER")

            contentItem: AtomIcon {
                name: playerRow.blocked ? "check_circle" : "block"
                color: playerRow.blocked ? Theme.green : Theme.red
            }
        }
    }

    Column {
        id: column

        visible: !manager.loading
        width: root.width
        spacing: 12

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.MANAGE_USERS")
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.weight: Font.Bold
        }

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.JOINED_USERS")
            textFormat: Text.PlainText
            color: Theme.white70
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "noJoinedPlayers"
            visible: manager.joinedPlayers.length === 0
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.NO_JOINED_USERS")
            textFormat: Text.PlainText
            color: Theme.grey
        }

        Repeater {
            model: manager.joinedPlayers

            PlayerRow {}
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.white10
        }

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.BLOCKED_USERS")
            textFormat: Text.PlainText
            color: Theme.white70
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "noBlockedUsers"
            visible: manager.blockedUsers.length === 0
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.NO_BLOCKED_USERS")
            textFormat: Text.PlainText
            color: Theme.grey
        }

        Repeater {
            model: manager.blockedUsers

            PlayerRow {
                blocked: true
            }
        }
    }
}
