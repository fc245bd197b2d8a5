import QtQuick
import Quorvane.Components
import Quorvane.Matches

// A clickable match card: a click opens the match's room above the list.
Rectangle {
    id: root

    property string matchId
    property alias title: card.title
    property alias date: card.date
    property alias platform: card.platform
    property alias status: card.status
    property alias gameName: card.gameName
    property alias gameBackground: card.gameBackground

    signal opened(string matchId)

    objectName: "matchCard-" + root.matchId
    implicitHeight: card.implicitHeight + 2 * Theme.spacing
    radius: 14
    color: hover.hovered ? Theme.white8 : Theme.white2
    border.width: 1
    border.color: Theme.white10
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.description: root.gameName
    Accessible.onPressAction: root.opened(root.matchId)
    Keys.onReturnPressed: root.opened(root.matchId)
    Keys.onEnterPressed: root.opened(root.matchId)
    Keys.onSpacePressed: root.opened(root.matchId)

    MatchCard {
        id: card

        x: Theme.spacing
        y: Theme.spacing
        width: parent.width - 2 * Theme.spacing
    }

    TapHandler {
        onTapped: root.opened(root.matchId)
    }

    FocusRing {
        radius: 14
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
}
