import QtQuick
import Quorvane.Chat
import Quorvane.Components

// The direct chat's bar: the field and the send button. A send hands the text
// exactly as typed to the live channel, empties the field, keeps its focus and
// tells `sent`.
Item {
    id: root

    property string conversation
    // ChatMessageType position; 0 for direct chats.
    property int messageType: 0

    signal sent

    implicitHeight: field.implicitHeight + 16

    function sendMessage() {
        if (controller.send(field.text) === "")
            return;
        field.text = "";
        field.focusField();
        root.sent();
    }

    ChatInputController {
        id: controller

        conversation: root.conversation
        messageType: root.messageType
    }

    AtomChatInput {
        id: field

        controller: controller
        x: 16
        y: 8
        width: root.width - 32 - send.width - 8
        onSendRequested: root.sendMessage()
    }

    ChatSendButton {
        id: send

        x: root.width - 16 - width
        anchors.bottom: field.bottom
        hasText: field.text.length > 0
        onClicked: root.sendMessage()
    }
}
