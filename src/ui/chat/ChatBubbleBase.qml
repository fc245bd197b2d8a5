import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// One direct message row: the bubble at its side with the text, the time and,
// for the signed-in user's messages, the tick. A right click opens the copy
// button next to the bubble.
Item {
    id: root

    // The message's id: its whole text is read by it ("Show more", "Copy").
    property string messageId
    // The start of the message that the list holds.
    property string content
    property date date
    property int status: 0
    property bool pending: false
    property bool lastOfRun: false
    property bool mine: false
    // Who wrote it, as a screen reader says it.
    property string author

    readonly property real sideMargin: 10
    readonly property real bottomMargin: root.lastOfRun ? 10 : 2
    readonly property color accent: root.mine ? Theme.withAlpha(Theme.blue, 0.3) : Theme.withAlpha(Theme.white, 0.15)
    // 75 % of the window, and never wider than the list the row lies in.
    readonly property real bubbleMaximumWidth: Math.min((root.Window.width > 0 ? root.Window.width : 800) * 0.75,
                                                        root.width > 0 ? root.width - root.sideMargin : Infinity)

    implicitHeight: bubble.height + root.bottomMargin

    function openCopyOverlay(tapY) {
        const host = Overlay.overlay;
        if (!host)
            return;
        const left = root.mine ? bubble.mapToItem(null, 0, 0).x : root.mapToItem(null, 0, 0).x;
        const component = Qt.createComponent("ChatCopyOverlay.qml");
        component.createObject(host, {
            messageId: root.messageId,
            plain: root.content,
            accent: root.accent,
            bubble: root,
            bubbleKind: root.mine ? CopyOverlayPlacement.OwnDirect : CopyOverlayPlacement.OtherDirect,
            bubbleLeft: left,
            bubbleWidth: bubble.width + root.sideMargin,
            tapY: tapY,
            columnLeft: root.mapToItem(null, 0, 0).x,
            columnWidth: root.width
        });
    }

    Item {
        id: bubble

        objectName: "messageBubble"
        property string content: root.content

        Accessible.role: Accessible.ListItem
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MESSAGE", {
                "author": root.author,
                "text": root.content,
                "time": ChatDateTexts.bubbleTimeOf(root.date)
            }))

        x: root.mine ? root.width - width - root.sideMargin : root.sideMargin
        width: contentRow.width + 20
        height: contentRow.height + 20

        ChatBubbleFrame {
            anchors.fill: parent
            borderColor: root.mine ? Theme.withAlpha(Theme.blue, 0.5) : Theme.white20
            squareBottomRight: root.mine && root.lastOfRun
            squareBottomLeft: !root.mine && root.lastOfRun
        }

        Row {
            id: contentRow

            x: 10
            y: 10
            spacing: 0

            AtomChatMessageText {
                id: text

                messageId: root.messageId
                plain: root.content
                maximumWidth: Math.max(40, root.bubbleMaximumWidth - 20 - time.width - 8 - (ticks.visible ? ticks.width + 4 : 0))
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
                anchors.bottom: parent.bottom
            }
        }
    }

    MouseArea {
        anchors.fill: bubble
        acceptedButtons: Qt.RightButton
        onPressed: mouse => root.openCopyOverlay(mapToItem(null, mouse.x, mouse.y).y)
    }
}
