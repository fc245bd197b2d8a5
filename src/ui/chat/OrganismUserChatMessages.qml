pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The history of one conversation, newest at the bottom. Scrolling up near the
// oldest loaded message asks the controller for the next older page; new pages
// join above, so the reader's place stays. A page that fails leaves every
// message in place, with a retry above the oldest one. A screen reader and Tab
// meet the messages oldest first, as they stand on screen.
Item {
    id: root

    required property DirectChatController controller

    // Brings the newest message into view, as after the reader sent one.
    function showNewest() {
        list.positionViewAtBeginning();
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: root.controller.history === DirectChatController.Initial
    }

    Label {
        objectName: "historyError"
        anchors.centerIn: parent
        visible: root.controller.history === DirectChatController.Failed
        text: TranslationProvider.revision, TranslationProvider.text("CHAT.ERRORS.LOADING_ERROR")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Label {
        objectName: "sayHi"
        anchors.centerIn: parent
        visible: root.controller.history === DirectChatController.Loaded && list.count === 0
        text: TranslationProvider.revision, TranslationProvider.text("CHAT.SAY_HI")
        textFormat: Text.PlainText
        color: Theme.white70
        font.pixelSize: Theme.fontHeader
    }

    Rectangle {
        objectName: "chatHistoryPanel"
        anchors.fill: parent
        visible: root.controller.history === DirectChatController.Loaded && list.count > 0
        color: Theme.withAlpha(Theme.black, 0.38)

        ChatOlderPageFooter {
            id: olderPage

            failed: root.controller.pageFailed
            list: list
            onRetry: root.controller.retryOlderPage()
        }

        ListView {
            id: list

            objectName: "chatHistoryList"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            clip: true
            model: root.controller.messages
            verticalLayoutDirection: ListView.BottomToTop
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MESSAGE_LIST"))

            // The list makes its rows newest first: their child order follows the screen.
            ReadingOrder {
                container: list.contentItem
            }
            // In the panel's right padding, clear of the bubbles.
            ScrollBar.vertical: NamedScrollBar {
                objectName: "chatHistoryScrollBar"
                nameKey: "A11Y.SCROLL_MESSAGES"
                parent: list.parent
                anchors.top: list.top
                anchors.bottom: list.bottom
                anchors.right: parent.right
            }

            // The list runs bottom to top: its footer stands above the oldest message.
            footer: olderPage.footer

            // Distance from the newest message, with the newest message at offset 0
            // as in a reversed list.
            readonly property real reversedOffset: originY + contentHeight - height - contentY

            delegate: Column {
                id: row

                required property string messageId
                required property string content
                required property date date
                required property int statusCode
                required property bool pending
                required property bool lastOfRun
                required property bool dayHeader
                required property bool mine

                width: ListView.view.width
                objectName: "message:" + row.content

                AtomDateHeader {
                    visible: row.dayHeader
                    height: visible ? implicitHeight : 0
                    width: parent.width
                    date: row.date
                }

                // One bubble per row: the kind the row does not show is never built.
                Repeater {
                    model: row.mine ? 1 : 0

                    AtomMyIndividualMessage {
                        width: row.width
                        messageId: row.messageId
                        author: (TranslationProvider.revision, TranslationProvider.text("A11Y.YOU"))
                        content: row.content
                        date: row.date
                        status: row.statusCode
                        pending: row.pending
                        lastOfRun: row.lastOfRun
                    }
                }

                Repeater {
                    model: row.mine ? 0 : 1

                    AtomNotMyIndividualMessage {
                        width: row.width
                        author: root.controller.userName
                        messageId: row.messageId
                        content: row.content
                        date: row.date
                        status: row.statusCode
                        lastOfRun: row.lastOfRun
                        inView: list.visible && row.y + row.height > list.contentY && row.y < list.contentY + list.height
                    }
                }
            }
        }
    }
}
