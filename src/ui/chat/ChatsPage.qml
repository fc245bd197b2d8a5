import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Services

// "/chat": the direct chats beside the chosen conversation. The page's own
// ChatUser (its route's extra) preselects a conversation; a click on an entry
// replaces the selection. The list's current row is the open conversation's:
// the page's focus starts there and follows it.
Item {
    id: root

    property var selection: null
    // Where the page host puts the focus first: the open conversation's entry.
    readonly property Item startFocus: chatListView.currentItem

    objectName: "chatsPage"

    Component.onCompleted: root.selection = route.extra ?? null
    onSelectionChanged: root.followSelection()

    // The current row follows the open conversation, and so does the focus
    // when it was in the list.
    function followSelection() {
        const hadFocus = chatListView.activeFocus;
        chatListView.currentIndex = chatList.rowOf(root.selection);
        if (hadFocus && chatListView.currentItem)
            chatListView.currentItem.forceActiveFocus(KeyboardUse.focusReason());
    }

    PageRoute {
        id: route
    }

    ChatListController {
        id: chatList

        Component.onCompleted: chatList.start()
    }

    OrganismSlidingSidebarLayout {
        anchors.fill: parent
        sidebarWidth: 320

        sidebar: Rectangle {
            color: Theme.withAlpha(Theme.black, 0.2)

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.withAlpha(Theme.white, 0.05)
            }

            CenterTitleAtom {
                id: title

                y: 20
                width: parent.width
                text: TranslationProvider.revision, TranslationProvider.text("CHAT.MESSAGES")
                font.family: Theme.displayFontFamily
                font.pixelSize: 32
                font.letterSpacing: 2
                style: Text.Raised
                styleColor: Theme.withAlpha(Theme.cyanAccent, 0.6)
            }

            Item {
                id: listPane

                y: title.y + title.height + 10
                width: parent.width - 1
                height: parent.height - y

                BusyIndicator {
                    anchors.centerIn: parent
                    running: visible
                    visible: chatList.view === ChatListController.Spinner
                }

                Label {
                    objectName: "chatListEmpty"
                    anchors.centerIn: parent
                    visible: chatList.view === ChatListController.Empty
                    text: "No messages"
                    textFormat: Text.PlainText
                    color: Theme.white70
                }

                Label {
                    objectName: "chatListError"
                    anchors.centerIn: parent
                    visible: chatList.view === ChatListController.Failed
                    text: TranslationProvider.revision, TranslationProvider.text("CHAT.ERRORS.LOADING_CHAT")
                    textFormat: Text.PlainText
                    color: Theme.white70
                }

                ListView {
                    id: chatListView

                    objectName: "chatList"
                    anchors.fill: parent
                    visible: chatList.view === ChatListController.Entries
                    clip: true
                    model: chatList.chats
                    spacing: 0
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    // Arrows would move the current row away from the open conversation.
                    keyNavigationEnabled: false
                    // A preselected conversation's row comes with the list's entries.
                    onCountChanged: {
                        if (chatListView.currentIndex < 0)
                            chatListView.currentIndex = chatList.rowOf(root.selection);
                    }
                    // Each row is a focus scope around its entry, so the focus given
                    // to the current row (or to the list) lands on the entry.
                    delegate: FocusScope {
                        id: entryRow

                        required property int index
                        required property var user
                        required property var message
                        required property bool waitsForReply

                        width: ListView.view.width
                        height: entry.height + 8

                        AtomUserChat {
                            id: entry

                            x: 12
                            y: 4
                            width: parent.width - 24
                            focus: true
                            user: entryRow.user
                            message: entryRow.message
                            waitsForReply: entryRow.waitsForReply
                            Accessible.selected: entryRow.ListView.isCurrentItem
                            onSelected: user => {
                                entryRow.forceActiveFocus(KeyboardUse.focusReason());
                                root.selection = chatList.chatUserOf(user);
                            }
                            // An entry reached with Tab scrolls into view.
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    entryRow.ListView.view.positionViewAtIndex(entryRow.index, ListView.Contain);
                            }
                        }
                    }
                }
            }

            RoundButton {
                objectName: "addFriendsButton"
                Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.ADD_FRIENDS"))
                x: 16
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: 56
                height: 56
                background: Rectangle {
                    radius: 30
                    color: Theme.blueAccent
                }
                contentItem: AtomIcon {
                    name: "person_add"
                    size: 28
                }
                onClicked: Router.pushNamed("friendships")

                FocusRing {
                    radius: width / 2
                }
            }
        }

        content: Item {
            OrganismUserChatView {
                id: conversation

                objectName: "chatsPageConversation"
                anchors.fill: parent
                user: root.selection
                visible: conversation.validUser
            }

            Label {
                objectName: "chatsPageNoSelection"
                anchors.centerIn: parent
                visible: !conversation.validUser
                text: TranslationProvider.revision, TranslationProvider.text("CHAT.NO_MESSAGES")
                textFormat: Text.PlainText
                color: Theme.white54
                font.pixelSize: Theme.fontHeader
            }
        }
    }
}
