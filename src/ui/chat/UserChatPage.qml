import QtQuick
import Quorvane.Chat
import Quorvane.Services

// The page of "/user-chat": the conversation with the route's ChatUser, read
// once. Without one it shows nothing and leaves for "/".
Item {
    id: root

    objectName: "userChatPage"

    OrganismUserChatView {
        id: view

        anchors.fill: parent
        tallSpinner: true
        visible: view.validUser
    }

    Component.onCompleted: {
        view.user = Router.extra;
        if (!view.validUser)
            Qt.callLater(() => {
                if (root.visible)
                    Router.go("/");
            });
    }
}
