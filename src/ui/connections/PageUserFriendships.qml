import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// "/friendships": the title with the refresh button above the friends grid.
Item {
    id: root

    objectName: "friendshipsPage"

    Item {
        id: header

        y: 10
        width: parent.width
        height: 48

        CenterTitleAtom {
            x: 48
            width: parent.width - 96
            anchors.verticalCenter: parent.verticalCenter
            text: TranslationProvider.revision, TranslationProvider.text("FRIENDS.TITLE")
            font.family: Theme.displayFontFamily
            font.pixelSize: 30
        }

        ToolButton {
            objectName: "friendsRefresh"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: AtomIcon {
                name: "refresh"
                color: Theme.cyanAccent
            }
            ToolTip.visible: hovered
            ToolTip.text: "Refresh"
            onClicked: friends.controller.refresh()
        }
    }

    OrganismFriendships {
        id: friends

        y: header.y + header.height + 10
        width: parent.width
        height: parent.height - y
    }
}
