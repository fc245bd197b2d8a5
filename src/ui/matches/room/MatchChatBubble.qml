import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// One group-chat message: the signed-in user's bubble on the right with the
// status tick, another player's on the left with the sender's name on the first
// message of a run; the avatar and the square corner mark the last of a run.
// Mentions are green. A right click opens the copy button beside the bubble.
Item {
    id: root

    // The message's id: its whole text is read by it ("Show more", "Copy").
    property string messageId
    // The start of the message that the list holds.
    property string content
    property date date
    property string authorName
    property string authorThumb
    property int status: 0
    property bool pending: false
    property bool firstOfRun: false
    property bool lastOfRun: false
    property bool mine: false

    readonly property real bottomMargin: root.lastOfRun ? 10 : 2
    readonly property real windowWidth: root.Window.width > 0 ? root.Window.width : 800
    readonly property real avatarBox: 40 + 2 + (root.mine ? 0 : 4)
    // 70 % of the window, and never past the list's edge beside the avatar.
    readonly property real bubbleMaximumWidth: Math.min(root.windowWidth * 0.7,
                                                        root.width > 0 ? root.width - root.avatarBox - 10 : Infinity)

    implicitHeight: Math.max(bubble.height, avatar.height) + root.bottomMargin

    function openCopyOverlay(tapY) {
        const host = Overlay.overlay;
        if (!host)
            return;
        const component = Qt.createComponent("qrc:/qt/qml/Quorvane/Chat/ChatCopyOverlay.qml");
        component.createObject(host, {
            messageId: root.messageId,
            plain: root.content,
            accent: root.mine ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.white, 0.15),
            bubble: root,
            bubbleKind: root.mine ? CopyOverlayPlacement.OwnMatch : CopyOverlayPlacement.OtherMatch,
            bubbleLeft: root.mine ? bubble.mapToItem(null, 0, 0).x : bubble.mapToItem(null, 0, 0).x - 10,
            bubbleWidth: bubble.width + 10,
            tapY: tapY,
            columnLeft: root.mapToItem(null, 0, 0).x,
            columnWidth: root.width
        });
    }

    ChatAvatar {
        id: avatar

        objectName: "matchMessageAvatar"
        x: root.mine ? root.width - width : 2
        y: root.height - root.bottomMargin - height
        thumb: root.lastOfRun ? root.authorThumb : ""
        color: Theme.transparent
        opacity: root.lastOfRun ? 1 : 0
    }

    Item {
        id: bubble

        objectName: "messageBubble"
        Accessible.role: Accessible.ListItem
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MESSAGE", {
                "author": root.mine ? TranslationProvider.text("A11Y.YOU") : root.authorName,
                "text": root.content,
                "time": ChatDateTexts.bubbleTimeOf(root.date)
            }))
        x: root.mine ? avatar.x - 2 - 10 - width : root.avatarBox + 10
        y: root.height - root.bottomMargin - height
        width: column.width + 20
        height: column.height + 20

        ChatBubbleFrame {
            anchors.fill: parent
            borderColor: root.mine ? Theme.withAlpha(Theme.blue, 0.5) : Theme.white20
            squareBottomRight: root.mine && root.lastOfRun
            squareBottomLeft: !root.mine && root.lastOfRun
        }

        Column {
            id: column

            x: 10
            y: 10
            spacing: 4

            Label {
                objectName: "matchMessageAuthor"
                visible: !root.mine && root.firstOfRun
                text: root.authorName
                textFormat: Text.PlainText
                color: Theme.blueAccent
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
            }

            Row {
                AtomChatMessageText {
                    messageId: root.messageId
                    plain: root.content
                    mentions: true
                    arrows: false
                    maximumWidth: Math.max(40, root.bubbleMaximumWidth - 20 - time.width - 8
                                           - (ticks.visible ? ticks.width + 4 : 0))
                    anchors.bottom: parent.bottom
                }

                Item {
                    width: 8
                    height: 1
                }

                Label {
                    id: time

                    text: ChatDateTexts.bubbleTimeOf(root.date)
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSmall
                    color: Theme.white60
                    anchors.bottom: parent.bottom
                }

                Item {
                    visible: ticks.visible
                    width: 4
                    height: 1
                }

                AtomMessageStatusIcon {
                    id: ticks

                    visible: root.mine
                    status: root.status
                    pending: root.pending
                    size: 12
                    anchors.bottom: parent.bottom
                }
            }
        }
    }

    MouseArea {
        anchors.fill: bubble
        acceptedButtons: Qt.RightButton
        onPressed: mouse => root.openCopyOverlay(mapToItem(null, mouse.x, mouse.y).y)
    }
}
