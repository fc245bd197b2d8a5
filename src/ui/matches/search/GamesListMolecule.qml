pragma ComponentBehavior: Bound

import QtQuick
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// A three-column grid of game cards (width : height = 1.8, 16 apart). A tap
// reports the game when the caller handles `gameChosen`; otherwise it opens the
// match form for the game on the platform.
Item {
    id: root

    // Each entry a minimal game: "_id", "name", "background", "slug", "gameId".
    property var games: []
    property int platformId
    property bool choosing: false

    signal gameChosen(var game)

    readonly property real cellWidth: (width - 2 * Theme.spacingMedium) / 3
    implicitHeight: grid.implicitHeight

    function choose(game) {
        if (root.choosing) {
            root.gameChosen(game);
            return;
        }
        Router.push("/new/match", {
            "game": {
                "name": game.name,
                "id": game.gameId,
                "background_image": game.background ?? null
            },
            "platformId": root.platformId
        });
    }

    Grid {
        id: grid

        width: parent.width
        columns: 3
        spacing: Theme.spacingMedium

        Repeater {
            model: root.games

            delegate: GameCard {
                required property var modelData

                width: root.cellWidth
                height: root.cellWidth / 1.8
                name: modelData.name
                image: modelData.background ?? ""
                onTapped: root.choose(modelData)
            }
        }
    }
}
