pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Matches

// The match's group chat, newest at the bottom: the run and day flags come from
// the room's rows; scrolling up through 90 % of the loaded history asks for
// the next older page. A screen reader and Tab meet the messages oldest first,
// as they stand on screen.
Item {
    id: root

    required property MatchRoomController room

    objectName: "matchRoomChat"

    Label {
        objectName: "matchChatError"
        anchors.centerIn: parent
        visible: root.room.chat === MatchRoomController.Failed
        text: TranslationProvider.revision, TranslationProvider.text("CHAT.ERRORS.LOADING_CHAT")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Label {
        objectName: "matchChatPlayersOnly"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingLarge, 480)
        visible: root.room.chat === MatchRoomController.PlayersOnly
        text: TranslationProvider.revision, root.room.playersOnlyKey !== "" ? TranslationProvider.text(root.room.playersOnlyKey) : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.white70
        font.pixelSize: Theme.fontHeader
    }

    Label {
        objectName: "matchChatSayHi"
        anchors.centerIn: parent
        visible: root.room.chat === MatchRoomController.Empty
        text: TranslationProvider.revision, TranslationProvider.text("CHAT.SAY_HI")
        textFormat: Text.PlainText
        color: Theme.white70
        font.pixelSize: Theme.fontHeader
    }

    BusyIndicator {
        objectName: "matchChatSpinner"
        anchors.centerIn: parent
        visible: root.room.chat === MatchRoomController.Loading
        running: visible
    }

    Rectangle {
        anchors.fill: parent
        visible: root.room.chat === MatchRoomController.List
        color: Theme.withAlpha(Theme.black, 0.38)

        ChatOlderPageFooter {
            id: olderPage

            failed: root.room.pageFailed
            list: list
            onRetry: root.room.retryOlderPage()
        }

        ListView {
            id: list

            objectName: "matchChatList"
            anchors.fill: parent
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            clip: true
            model: root.room.messages
            verticalLayoutDirection: ListView.BottomToTop
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MESSAGE_LIST"))

            // The list makes its rows newest first: their child order follows the screen.
            ReadingOrder {
                container: list.contentItem
            }
            ScrollBar.vertical: NamedScrollBar {
                nameKey: "A11Y.SCROLL_MESSAGES"
            }

            // The list runs bottom to top: its footer stands above the oldest message.
            footer: olderPage.footer

            delegate: Column {
                id: row

                required property string messageId
                required property string content
                required property date date
                required property var author
                required property int statusCode
                required property bool pending
                required property bool firstOfRun
                required property bool lastOfRun
                required property bool dayHeader
                required property bool mine

                width: ListView.view.width
                objectName: "matchMessage:" + row.content

                AtomDateHeader {
                    visible: row.dayHeader
                    height: visible ? implicitHeight : 0
                    width: parent.width
                    date: row.date
                }

                MatchChatBubble {
                    width: parent.width
                    messageId: row.messageId
                    content: row.content
                    date: row.date
                    authorName: row.author ? row.author.name ?? "" : ""
                    authorThumb: row.author ? row.author.thumb ?? "" : ""
                    status: row.statusCode
                    pending: row.pending
                    firstOfRun: row.firstOfRun
                    lastOfRun: row.lastOfRun
                    mine: row.mine
                }
            }
        }
    }
}
