import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// "/search-game": the game search for the platform of the navigation's extra
// object (the router sends a navigation without one to "/new"). A chosen game
// opens the match form for it.
Item {
    id: root

    readonly property int platformId: Number.isInteger(route.extra) ? route.extra : 0

    PageRoute {
        id: route
    }

    Flickable {
        anchors.fill: parent
        contentHeight: search.implicitHeight + 2 * Theme.spacingHuge
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: NamedScrollBar {}

        OrganismSearchGame {
            id: search

            y: Theme.spacingHuge
            width: Math.min(parent.width - 2 * Theme.spacingHuge, 1100)
            anchors.horizontalCenter: parent.horizontalCenter
            platformId: root.platformId
            writesEdits: true
            onGameChosen: game => Router.push("/new/match", {
                    "game": game,
                    "platformId": root.platformId
                })
        }
    }
}
