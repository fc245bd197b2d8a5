import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Services

// The match chat's bar, decided from the match row at every change: a finished
// or cancelled match shows "MATCH.MATCH_ENDED"; its owner and joined players get
// the mention field and the send button; anybody else the host's join button
// (given as `joinButton`, which reports the joined match through `joined`).
// The focus the join button had passes to the field that takes its place.
Item {
    id: root

    // The match row: "status" (MatchStatus position), "user" (owner id), "joined" (ids).
    property var match: ({})
    property string conversation
    // ChatMessageType position; 2 for match chats.
    property int messageType: 2
    property string ownUserId: UserBloc.userId
    property Component joinButton: null
    readonly property int matchStatus: root.match.status ?? 0
    readonly property var joinedIds: root.match.joined ?? []
    readonly property bool ended: root.matchStatus === 2 || root.matchStatus === 3
    readonly property bool player: root.ownUserId !== "" && (root.match.user === root.ownUserId || root.joinedIds.indexOf(root.ownUserId) >= 0)
    property string trackedText: ""
    // Whether the join button (or its spinner) held the focus when the field replaced it.
    property bool fieldInheritsFocus: false
    readonly property Item focusedItem: root.Window.activeFocusItem

    signal joined(var match)

    implicitHeight: root.ended ? endedBar.height : root.player ? field.implicitHeight + 16 : joinLoader.height + 16

    function sendMessage() {
        if (controller.send(root.trackedText) === "")
            return;
        field.clear();
        root.trackedText = "";
        field.focusField();
    }

    ChatInputController {
        id: controller

        conversation: root.conversation
        messageType: root.messageType
    }

    Rectangle {
        id: endedBar

        objectName: "matchEndedBar"
        visible: root.ended
        width: root.width
        height: endedLabel.implicitHeight + 32
        color: Theme.black87

        Label {
            id: endedLabel

            anchors.centerIn: parent
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.MATCH_ENDED")
            textFormat: Text.PlainText
            color: Theme.white
        }
    }

    AtomGroupChatInput {
        id: field

        controller: controller
        visible: !root.ended && root.player
        candidateIds: controller.candidateIdsFor(root.joinedIds, root.match.user ?? "", root.ownUserId)
        x: 16
        y: 8
        width: root.width - 32 - send.width - 8
        onChanged: text => root.trackedText = text
        onSendRequested: root.sendMessage()
        onVisibleChanged: {
            if (!field.visible || !root.fieldInheritsFocus)
                return;
            root.fieldInheritsFocus = false;
            field.focusField(KeyboardUse.focusReason());
        }
    }

    ChatSendButton {
        id: send

        visible: field.visible
        x: root.width - 16 - width
        anchors.bottom: field.bottom
        hasText: root.trackedText.length > 0
        onClicked: root.sendMessage()
    }

    Loader {
        id: joinLoader

        visible: !root.ended && !root.player
        active: visible && root.joinButton !== null
        sourceComponent: root.joinButton
        anchors.centerIn: parent
    }

    // The join button hides while it joins and goes once joined, taking the focus
    // with it: the flag holds until the person puts the focus on another control.
    onFocusedItemChanged: {
        let inJoin = false;
        for (let up = root.focusedItem; up; up = up.parent)
            inJoin = inJoin || up === joinLoader;
        if (inJoin)
            root.fieldInheritsFocus = true;
        else if (root.focusedItem && root.focusedItem.activeFocusOnTab)
            root.fieldInheritsFocus = false;
    }
}
