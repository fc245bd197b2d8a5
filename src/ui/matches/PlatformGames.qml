import QtQuick
import QtQuick.Controls
import Quorvane.Matches
import Quorvane.Services

// A platform's online games from the games database: one empty slot per game once
// they have arrived, a spinner until then.
Item {
    id: root

    PlatformGamesLoader {
        id: loader

        platform: Router.pathParameters.id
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
