pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// "/new/match": the match form alone, for the game and platform of the
// navigation's extra object; a wrong extra object shows the error view.
Item {
    id: root

    MatchFormRoute {
        id: route
    }

    Flickable {
        anchors.fill: parent
        visible: route.valid
        contentHeight: formView.implicitHeight + 2 * Theme.spacingHuge
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: NamedScrollBar {}

        Loader {
            id: formView

            y: Theme.spacingHuge
            anchors.horizontalCenter: parent.horizontalCenter
            active: route.valid
            Component.onCompleted: formView.setSource(Qt.resolvedUrl("MatchFormView.qml"), {
                "game": route.game,
                "platformId": route.platformId
            })
        }
    }

    ErrorView {
        objectName: "matchFormError"
        anchors.fill: parent
        visible: !route.valid
        details: route.failure
        onReloadRequested: Router.go("/")
    }
}
