import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// One friend: picture, name and "@user name" on a dark card with a cyan border
// that brightens under the pointer; a click opens the direct chat.
Rectangle {
    id: root

    required property string userId
    required property string name
    required property string username
    required property string thumb

    signal opened

    objectName: "friendCard_" + root.username
    radius: 16
    color: hover.hovered ? Theme.withAlpha(Theme.black, 0.55) : Theme.withAlpha(Theme.black, 0.35)
    border.width: hover.hovered ? 2 : 1
    border.color: hover.hovered ? Theme.withAlpha(Theme.cyanAccent, 0.8) : Theme.withAlpha(Theme.cyanAccent, 0.4)

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 0

        ChatAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            thumb: root.thumb
            avatarRadius: 36
            ring: Theme.withAlpha(Theme.cyanAccent, hover.hovered ? 0.9 : 0.6)
        }

        Item {
            width: 1
            height: 16
        }

        Label {
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.displayFontFamily
            font.pixelSize: 18
            font.bold: true
            color: Theme.white
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Item {
            width: 1
            height: 4
        }

        Label {
            width: parent.width
            text: "@" + root.username
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.white70
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: root.opened()
    }
}
