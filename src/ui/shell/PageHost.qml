import QtQuick
import Quorvane.Components
import Quorvane.Services

// Shows the router's top page and only that one: a new entry builds a new page,
// so a covered or popped page and its live queries end. A page whose QML does
// not build is replaced by the error view with the failure's text.
Item {
    id: root

    property string failure: ""
    readonly property real entry: Router.entryId
    // The QML file of each page key with a screen; the others show the placeholder page.
    readonly property var screens: ({
            "HomeUserPage": "qrc:/qt/qml/Quorvane/Matches/HomeUserPage.qml",
            "MatchesPage": "qrc:/qt/qml/Quorvane/Matches/MatchesPage.qml",
            "PlatformsPage": "qrc:/qt/qml/Quorvane/Matches/PlatformsPage.qml",
            "PlatformGames": "qrc:/qt/qml/Quorvane/Matches/PlatformGames.qml",
            "GamePage": "qrc:/qt/qml/Quorvane/Matches/GamePage.qml"
        })

    onEntryChanged: showTopPage()

    function showTopPage() {
        pageLoader.sourceComponent = undefined;
        root.failure = "";
        const component = Qt.createComponent(root.screens[Router.pageKey] ?? Qt.resolvedUrl("PlaceholderPage.qml"));
        if (component.status === Component.Error) {
            root.failure = component.errorString();
            return;
        }
        pageLoader.sourceComponent = component;
        if (pageLoader.status === Loader.Error || !pageLoader.item)
            root.failure = component.errorString() || Router.location;
    }

    Component.onCompleted: showTopPage()

    Loader {
        id: pageLoader

        objectName: "pageLoader"
        anchors.fill: parent
        visible: root.failure === ""
    }

    ErrorView {
        anchors.fill: parent
        visible: root.failure !== ""
        details: root.failure
        onReloadRequested: Router.go("/")
    }
}
