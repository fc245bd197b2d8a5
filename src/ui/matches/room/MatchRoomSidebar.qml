import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The room's sidebar: the game's art, the match title and its description.
Item {
    id: root

    required property MatchRoomController room

    objectName: "matchSidebar"

    Item {
        id: art

        width: parent.width
        height: 160

        AtomGameImage {
            objectName: "sidebarImage"
            anchors.fill: parent
            image: root.room.gameBackground
            radius: 12
        }
    }

    Flickable {
        y: art.height + Theme.spacingMedium
        x: Theme.spacingMedium
        width: parent.width - 2 * Theme.spacingMedium
        height: parent.height - y
        contentHeight: texts.implicitHeight
        clip: true

        Column {
            id: texts

            width: parent.width
            spacing: 16

            Label {
                objectName: "sidebarTitle"
                width: parent.width
                text: root.room.title
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
            }

            Label {
                objectName: "sidebarDescription"
                width: parent.width
                text: TranslationProvider.revision, root.room.description !== "" ? root.room.description
                                                                                : TranslationProvider.text("MATCH.NO_DESCRIPTION")
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: 14
                lineHeight: 1.5
                wrapMode: Text.Wrap
            }
        }
    }
}
