import QtQuick
import Quorvane.Chat
import Quorvane.Services

// The page of "/user-chat": the conversation with its route's ChatUser. Without
// one it shows nothing and leaves for "/".
Item {
    id: root

    objectName: "userChatPage"

    PageRoute {
        id: route
    }

    OrganismUserChatView {
        id: view

        anchors.fill: parent
        tallSpinner: true
        visible: view.validUser
    }

    // After the first frame, and only while the page is still shown.
    Timer {
        id: leave

        interval: 0
        onTriggered: {
            if (root.visible)
                Router.go("/");
        }
    }

    Component.onCompleted: {
        view.user = route.extra;
        if (!view.validUser)
            leave.start();
    }
}
