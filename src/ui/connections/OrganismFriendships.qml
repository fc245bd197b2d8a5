pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components
import Quorvane.Services

// The friends as a grid of cards of at most 250 pixels, paged near the end,
// with a spinner below while more can load.
Item {
    id: root

    readonly property FriendsGridController controller: grid

    FriendsGridController {
        id: grid

        Component.onCompleted: grid.start()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: grid.view === FriendsGridController.Spinner
    }

    Label {
        objectName: "friendsEmpty"
        anchors.centerIn: parent
        visible: grid.view === FriendsGridController.Empty
        text: TranslationProvider.revision, TranslationProvider.text("FRIENDS.EMPTY")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Label {
        objectName: "friendsError"
        anchors.centerIn: parent
        visible: grid.view === FriendsGridController.Failed
        text: TranslationProvider.revision, TranslationProvider.text("FRIENDS.ERROR_LOADING")
        textFormat: Text.PlainText
        color: Theme.white70
    }

    GridView {
        id: cards

        objectName: "friendsGrid"
        readonly property real tileWidth: grid.tileWidthFor(width)
        // How far below its place the grid is while it fades in.
        property real rise: visible ? 0 : 24

        anchors.fill: parent
        anchors.margins: 16
        visible: grid.view === FriendsGridController.Grid
        clip: true
        model: grid.friends
        cellWidth: cards.tileWidth + 16
        cellHeight: cards.tileWidth / 0.85 + 16
        // The last column's cell carries no spacing of its own.
        rightMargin: -16
        bottomMargin: grid.hasMore ? 64 : 0
        // Fades in while moving up into place.
        opacity: visible ? 1 : 0
        transform: Translate {
            y: cards.rise
        }

        Behavior on opacity {
            SequentialAnimation {
                PauseAnimation { duration: 100 }
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }
        }
        Behavior on rise {
            SequentialAnimation {
                PauseAnimation { duration: 100 }
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }
        }

        delegate: Item {
            id: cell

            required property string userId
            required property string name
            required property string username
            required property string thumb

            width: cards.cellWidth
            height: cards.cellHeight

            MoleculeFriendshipUserCard {
                width: cards.tileWidth
                height: cards.tileWidth / 0.85
                userId: cell.userId
                name: cell.name
                username: cell.username
                thumb: cell.thumb
                onOpened: Router.pushNamed("user-chat", {}, {}, grid.chatUserOf(cell.userId, cell.name, cell.thumb, cell.username))
            }
        }
    }

    // Below the last row while more friends are to come, in the room the
    // grid's bottom margin leaves. (A view's footer cannot be built from a
    // bound component on Qt 6.4.)
    BusyIndicator {
        objectName: "friendsMoreSpinner"
        anchors.horizontalCenter: cards.horizontalCenter
        anchors.bottom: cards.bottom
        anchors.bottomMargin: 16
        width: 32
        height: 32
        visible: cards.visible && grid.hasMore && cards.atYEnd
        running: visible
    }
}
