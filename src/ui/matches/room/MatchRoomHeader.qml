import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The bar above the match chat: the title and the game, the share button (the
// invitation goes to the clipboard) and, unless the match has ended, the icon
// that opens the match dialog (edit for the owner, information for others).
Rectangle {
    id: root

    required property MatchRoomController room

    objectName: "matchRoomHeader"
    implicitHeight: texts.implicitHeight + 40
    height: implicitHeight
    color: Theme.white2

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.withAlpha(Theme.white, 0.05)
    }

    Column {
        id: texts

        x: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 48 - buttons.width - 8
        spacing: 4

        Label {
            objectName: "matchRoomTitle"
            width: parent.width
            text: root.room.title
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 22
            font.weight: Font.Bold
            font.letterSpacing: 0.3
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Label {
            objectName: "matchRoomGame"
            width: parent.width
            text: root.room.gameName
            textFormat: Text.PlainText
            color: Theme.withAlpha(Theme.white, 0.5)
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    Row {
        id: buttons

        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        ToolButton {
            objectName: "matchShareButton"
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.SHARE_MATCH"))
            font.capitalization: Font.MixedCase
            onClicked: root.room.share()
            ToolTip.visible: hovered
            ToolTip.text: TranslationProvider.revision, TranslationProvider.text("SHARE.TITLE")

            contentItem: AtomIcon {
                name: "share"
                color: Theme.blue
            }
        }

        ToolButton {
            objectName: "matchInfoButton"
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MATCH_DETAILS"))
            visible: !root.room.ended
            font.capitalization: Font.MixedCase
            onClicked: dialog.openFor(root.room.status)

            contentItem: AtomIcon {
                name: root.room.isOwner ? "edit" : "info"
                color: Theme.white
            }
        }
    }

    MatchDialog {
        id: dialog

        room: root.room
    }
}
