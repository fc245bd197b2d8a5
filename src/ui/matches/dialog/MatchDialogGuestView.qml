pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The read-only match view for everybody but the owner: the details with the
// owner's card beside the joined players (one column at 500 pixels or less).
Item {
    id: root

    required property MatchRoomController room
    property bool expanded: false
    readonly property bool wide: root.width > 500
    // The owner's card, as a plain script object.
    readonly property var owner: info.owner

    objectName: "matchGuestView"

    MatchGuestInfo {
        id: info

        ownerId: root.room.owner
        joinedIds: root.room.joined
        delivery: root.room.delivery
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: info.loading
        running: visible
    }

    Flickable {
        id: detailsPane

        visible: !info.loading
        width: root.wide ? (root.width - 17) * 3 / 5 : root.width
        height: root.wide ? root.height : Math.min(root.height, contentHeight)
        contentHeight: details.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: details

            width: detailsPane.width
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
                bold: true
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
                objectName: "guestOwnerCard"
                visible: root.owner.id !== undefined
                spacing: 12

                ChatAvatar {
                    avatarRadius: 24
                    thumb: root.owner.thumb ?? ""
                    anchors.verticalCenter: parent.verticalCenter
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter

                    Label {
                        text: root.owner.name ?? ""
                        textFormat: Text.PlainText
                        color: Theme.white
                        font.bold: true
                    }

                    Label {
                        text: root.owner.username ?? ""
                        textFormat: Text.PlainText
                        color: Theme.white54
                    }
                }
            }
        }
    }

    Rectangle {
        visible: !info.loading
        x: root.wide ? detailsPane.width + 8 : 0
        y: root.wide ? 0 : detailsPane.height + 8
        width: root.wide ? 1 : root.width
        height: root.wide ? root.height : 1
        color: Theme.white10
    }

    Item {
        visible: !info.loading
        x: root.wide ? detailsPane.width + 17 : 0
        y: root.wide ? 0 : detailsPane.height + 17
        width: root.wide ? root.width - x : root.width
        height: root.height - y

        Label {
            id: playersTitle

            text: TranslationProvider.revision, TranslationProvider.text("MATCH.JOINED_USERS")
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.weight: Font.Bold
        }

        Label {
            objectName: "guestNoPlayers"
            y: playersTitle.height + 12
            visible: info.players.length === 0
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.NO_JOINED_USERS")
            textFormat: Text.PlainText
            color: Theme.white60
            font.italic: true
        }

        ListView {
            y: playersTitle.height + 12
            width: parent.width
            height: parent.height - y
            clip: true
            spacing: 10
            model: info.players

            delegate: Rectangle {
                id: player

                required property var modelData

                objectName: "guestPlayer_" + player.modelData.username
                width: ListView.view.width
                height: 56
                radius: 12
                color: Theme.white8

                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    ChatAvatar {
                        thumb: player.modelData.thumb
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter

                        Label {
                            text: player.modelData.name
                            textFormat: Text.PlainText
                            color: Theme.white
                        }

                        Label {
                            text: player.modelData.username
                            textFormat: Text.PlainText
                            color: Theme.white54
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                }
            }
        }
    }
}
