import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components
import Quorvane.Services

// The conversation's header: the other user's avatar, name and "@user name";
// a click opens that user's profile.
Rectangle {
    id: root

    property string userId
    property string name
    property string username
    property string thumb

    objectName: "directChatHeader"
    implicitHeight: 70
    color: Theme.black45

    Row {
        x: 5
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing

        ChatAvatar {
            thumb: root.thumb
            avatarRadius: 30
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                objectName: "directChatHeaderName"
                text: root.name
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontTitleSmall
                font.bold: true
            }

            Label {
                text: "@" + root.username
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    TapHandler {
        onTapped: Router.push("/user/" + root.userId)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
