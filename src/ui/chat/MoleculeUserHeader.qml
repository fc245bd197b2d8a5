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
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.OPEN_PROFILE", {
            "name": root.name
        }))
    Accessible.onPressAction: root.openProfile()
    Keys.onReturnPressed: root.openProfile()
    Keys.onEnterPressed: root.openProfile()
    Keys.onSpacePressed: root.openProfile()

    function openProfile() {
        Router.push("/user/" + root.userId);
    }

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
        onTapped: root.openProfile()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        outset: -2
    }
}
