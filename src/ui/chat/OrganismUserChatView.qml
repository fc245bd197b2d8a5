import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// One conversation with another user: a spinner while the friendship is looked
// up, "CHAT.ERRORS.LOADING_CHAT" when it cannot be found, else the header, the
// history and the input. A new user replaces the whole conversation. Only a
// conversation on screen is the live channel's open room.
Item {
    id: root

    // A ChatUser (route extra) or a map with "_id"/"id", "name", "thumb", "username".
    property var user
    // The page shows its spinner with a height factor of 2.
    property bool tallSpinner: false
    readonly property bool validUser: chat.validUser
    readonly property DirectChatController controller: chat

    DirectChatController {
        id: chat

        user: root.user
        shown: root.visible
    }

    BusyIndicator {
        anchors.centerIn: parent
        height: root.tallSpinner ? implicitHeight * 2 : implicitHeight
        running: visible
        visible: chat.lookup === DirectChatController.Finding
    }

    Label {
        objectName: "chatLookupError"
        anchors.centerIn: parent
        visible: chat.lookup === DirectChatController.NotFound
        text: TranslationProvider.revision, TranslationProvider.text("CHAT.ERRORS.LOADING_CHAT")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Column {
        anchors.fill: parent
        visible: chat.lookup === DirectChatController.Found

        MoleculeUserHeader {
            id: header

            width: parent.width
            userId: chat.userId
            name: chat.userName
            username: chat.userUsername
            thumb: chat.userThumb
        }

        OrganismUserChatMessages {
            id: history

            width: parent.width
            height: parent.height - header.height - input.height - 8
            controller: chat
        }

        Item {
            width: 1
            height: 3
        }

        MoleculeChatInput {
            id: input

            width: parent.width
            conversation: chat.room
            messageType: 0
            onSent: history.showNewest()
        }

        Item {
            width: 1
            height: 5
        }
    }
}
