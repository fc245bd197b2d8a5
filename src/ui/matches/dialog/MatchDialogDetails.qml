import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The owner's details tab: title, date, description (5 lines, expandable) and
// the owner's card from the cached user row.
Flickable {
    id: root

    required property MatchRoomController room
    property bool expanded: false

    objectName: "matchDialogDetails"
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    MatchOwnerCard {
        id: card

        Component.onCompleted: card.ownerId = root.room.owner
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: card.status === MatchOwnerCard.Loading
        running: visible
    }

    Label {
        anchors.centerIn: parent
        visible: card.status === MatchOwnerCard.Failed
        text: TranslationProvider.revision, TranslationProvider.text("MATCH.ERROR_LOADING")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Column {
        id: column

        visible: card.status === MatchOwnerCard.Loaded
        width: root.width
        spacing: 12

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("UTILS.DETAILS")
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.weight: Font.Bold
        }

        MatchDetailLine {
            width: parent.width
            icon: "label"
            text: root.room.title
        }

        MatchDetailLine {
            width: parent.width
            icon: "calendar_today"
            text: root.room.dateText
        }

        MatchDetailLine {
            width: parent.width
            visible: root.room.description !== ""
            icon: "description"
            text: root.room.description
            maximumLineCount: root.expanded ? 1000 : 5
            expandable: true
            expanded: root.expanded
            onToggled: root.expanded = !root.expanded
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.white10
        }

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("UTILS.ADMIN")
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.weight: Font.Bold
        }

        Row {
            objectName: "matchOwnerCard"
            spacing: 16

            ChatAvatar {
                avatarRadius: 50
                thumb: card.thumb
                anchors.verticalCenter: parent.verticalCenter
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter

                Label {
                    text: card.name
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontTitleSmall
                }

                Label {
                    text: card.username
                    textFormat: Text.PlainText
                    color: Theme.white60
                }
            }
        }
    }
}
