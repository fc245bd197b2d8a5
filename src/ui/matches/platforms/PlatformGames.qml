import QtQuick
import QtQuick.Controls
import Quorvane.Matches
import Quorvane.Services

// A platform's online games from the games database: one empty slot per game once
// they have arrived, a spinner until then.
Item {
    id: root

    // The page's own path parameters, as a plain script object.
    readonly property var parameters: route.pathParameters

    PageRoute {
        id: route
    }

    PlatformGamesLoader {
        id: loader

        platform: root.parameters.id
    }

    BusyIndicator {
        objectName: "platformGamesSpinner"
        anchors.centerIn: parent
        visible: !loader.loaded
        running: visible
    }

    ListView {
        objectName: "platformGamesList"
        anchors.fill: parent
        visible: loader.loaded
        model: loader.count
        delegate: Item {
            width: ListView.view.width
            height: 0
        }
    }
}
