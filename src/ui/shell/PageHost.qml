import QtQuick
import Quorvane.Components
import Quorvane.Services

// Shows the router's top page and only that one: a new entry builds a new page,
// so a covered or popped page and its live queries end. A page whose QML does
// not build is replaced by the error view with the failure's text.
Item {
    id: root

    property string failure: ""

    implicitHeight: pageLoader.implicitHeight
    readonly property real entry: Router.entryId
    // The QML file of each page key with a screen; the others show the placeholder page.
    readonly property var screens: ({
            "PageDatabase": Qt.resolvedUrl("DatabasePage.qml"),
            "HomePage": "qrc:/qt/qml/Quorvane/Account/HomePage.qml",
            "LoginPage": "qrc:/qt/qml/Quorvane/Account/LoginPage.qml",
            "RegisterPage": "qrc:/qt/qml/Quorvane/Account/RegisterPage.qml",
            "ForgotPasswordPage": "qrc:/qt/qml/Quorvane/Account/ForgotPasswordPage.qml",
            "RecoverPasswordTokenPage": "qrc:/qt/qml/Quorvane/Account/RecoverPasswordTokenPage.qml",
            "ChatsPage": "qrc:/qt/qml/Quorvane/Chat/ChatsPage.qml",
            "UserChatPage": "qrc:/qt/qml/Quorvane/Chat/UserChatPage.qml",
            "PageUserFriendships": "qrc:/qt/qml/Quorvane/Chat/PageUserFriendships.qml",
            "SettingsPage": "qrc:/qt/qml/Quorvane/Settings/SettingsPage.qml",
            "UserEditPage": "qrc:/qt/qml/Quorvane/Settings/UserEditPage.qml",
            "UserPlatformsPage": "qrc:/qt/qml/Quorvane/Settings/UserPlatformsPage.qml",
            "PageReports": "qrc:/qt/qml/Quorvane/Settings/PageReports.qml",
            "MediaSettingsPage": "qrc:/qt/qml/Quorvane/Settings/MediaSettingsPage.qml",
            "NotificationsPage": "qrc:/qt/qml/Quorvane/Chat/NotificationsPage.qml",
            "SearchPage": "qrc:/qt/qml/Quorvane/Chat/SearchPage.qml",
            "UserProfilePage": "qrc:/qt/qml/Quorvane/Chat/UserProfilePage.qml",
            "HomeUserPage": "qrc:/qt/qml/Quorvane/Matches/HomeUserPage.qml",
            "MatchesPage": "qrc:/qt/qml/Quorvane/Matches/MatchesPage.qml",
            "PlatformsPage": "qrc:/qt/qml/Quorvane/Matches/PlatformsPage.qml",
            "PlatformGames": "qrc:/qt/qml/Quorvane/Matches/PlatformGames.qml",
            "GamePage": "qrc:/qt/qml/Quorvane/Matches/GamePage.qml",
            "CreateMatchPage": "qrc:/qt/qml/Quorvane/Matches/CreateMatchPage.qml",
            "MatchFormPage": "qrc:/qt/qml/Quorvane/Matches/MatchFormPage.qml",
            "SearchGamePage": "qrc:/qt/qml/Quorvane/Matches/SearchGamePage.qml",
            "MatchPage": "qrc:/qt/qml/Quorvane/Matches/MatchPage.qml",
            "LiveRoomPage": "qrc:/qt/qml/Quorvane/Room/LiveRoomPage.qml"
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
