import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// One entry of the chat list: the other user, the newest message, its time and,
// for the signed-in user's own last message, its tick. Unread (the other user's
// newest message, sent or delivered) glows in cyan. Tab reaches it; Return or
// Space opens it as a click does.
Rectangle {
    id: root

    // The other user's row and the newest message's row, as maps.
    required property var user
    required property var message
    required property bool waitsForReply

    readonly property bool unread: root.waitsForReply
    readonly property bool own: (root.message.creator ?? "") !== (root.user.id ?? "")
    readonly property color cyan: "#FF00FFFF"

    signal selected(var user)

    objectName: "chatEntry_" + (root.user.username ?? "")
    implicitHeight: row.implicitHeight + 20
    radius: 15
    color: root.unread ? Theme.withAlpha(Theme.black, 0.4) : Theme.withAlpha(Theme.black, 0.3)
    border.width: 1
    border.color: root.unread ? Theme.withAlpha(root.cyan, 0.3) : Theme.withAlpha("#FF424242", 0.5)
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: (TranslationProvider.revision, TranslationProvider.text(root.unread ? "A11Y.UNREAD_CHAT" : "A11Y.CHAT", {
            "name": root.user.name ?? "",
            "message": root.message.content ?? ""
        }))
    Accessible.onPressAction: root.selected(root.user)
    Keys.onReturnPressed: root.selected(root.user)
    Keys.onEnterPressed: root.selected(root.user)
    Keys.onSpacePressed: root.selected(root.user)

    Row {
        id: row

        x: 10
        y: 10
        width: root.width - 20
        spacing: 0

        ChatAvatar {
            id: avatar

            thumb: root.user.thumb ?? ""
            avatarRadius: 22
            ring: root.unread ? Theme.withAlpha(root.cyan, 0.5) : "#FF424242"
            anchors.verticalCenter: parent.verticalCenter
        }

        Item {
            width: Theme.spacing
            height: 1
        }

        Column {
            width: row.width - avatar.width - Theme.spacing - 8 - side.width
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter

            Row {
                width: parent.width
                spacing: 8

                Rectangle {
                    objectName: "unreadDot"
                    visible: root.unread
                    width: 6
                    height: 6
                    radius: 3
                    color: root.cyan
                    anchors.verticalCenter: parent.verticalCenter
                }

                Label {
                    objectName: "chatEntryName"
                    width: parent.width - (root.unread ? 14 : 0)
                    text: root.user.name ?? ""
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    font.family: Theme.displayFontFamily
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            Label {
                objectName: "chatEntryMessage"
                x: root.unread ? 14 : 0
                width: parent.width - x
                text: ChatMessageText.shownPart(root.message.content ?? "")
                textFormat: Text.PlainText
                color: root.unread ? Theme.white : "#FFBDBDBD"
                font.pixelSize: Theme.fontBody
                font.weight: root.unread ? Font.Bold : Font.Normal
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Item {
            width: 8
            height: 1
        }

        Column {
            id: side

            spacing: 5
            anchors.verticalCenter: parent.verticalCenter

            Label {
                objectName: "chatEntryTime"
                anchors.right: parent.right
                text: TranslationProvider.revision, ChatDateTexts.listTimeOf(root.message.date)
                textFormat: Text.PlainText
                color: "#FFBDBDBD"
                font.pixelSize: Theme.fontSmall
            }

            Item {
                anchors.right: parent.right
                width: 16
                height: 16

                AtomIcon {
                    // A message the service has not confirmed yet waits with a clock.
                    readonly property bool pending: root.message.pending ?? false

                    objectName: "chatEntryTick_" + (pending ? "pending" : ["sent", "delivered", "read", "deleted"][root.message.status ?? 0] ?? "sent")
                    anchors.fill: parent
                    visible: root.own
                    size: 16
                    name: pending ? "schedule" : ["done", "done_all", "done_all", "schedule"][root.message.status ?? 0] ?? "done"
                    color: !pending && (root.message.status ?? 0) === 2 ? root.cyan : "#FFBDBDBD"
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.selected(root.user)
    }

    FocusRing {
        radius: 15
    }
}
