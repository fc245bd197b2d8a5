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
        id: row

        x: 5
        width: root.width - 2 * row.x
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing

        ChatAvatar {
            id: avatar

            thumb: root.thumb
            avatarRadius: 30
        }

        // A long name ends in an ellipsis; the tool tip shows it whole.
        Column {
            width: row.width - avatar.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                id: name

                objectName: "directChatHeaderName"
                width: parent.width
                text: root.name
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontTitleSmall
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Label {
                width: parent.width
                text: "@" + root.username
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Below the header, as wide at most: a tip of a name of several lines
    // that opened over the header took the press that opens the profile.
    PlainToolTip {
        objectName: "directChatHeaderNameTip"
        y: root.height
        width: Math.min(implicitWidth, root.width)
        visible: hover.hovered && name.truncated
        text: root.name
    }

    TapHandler {
        onTapped: root.openProfile()
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        outset: -2
    }
}
