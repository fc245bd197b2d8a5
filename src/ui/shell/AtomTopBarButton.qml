import QtQuick
import Quorvane.Components
import Quorvane.Services

// The notification bell: an empty bell in white 60 %, or with unread
// notifications the active bell in the unread colour with the badge over it.
Rectangle {
    id: root

    readonly property int unread: NotificationsBloc.unreadCount

    signal tapped

    objectName: "notificationBell"
    width: 50
    height: 50
    radius: 12
    color: tap.pressed ? Theme.white10 : Theme.transparent

    AtomIcon {
        anchors.centerIn: parent
        name: root.unread === 0 ? "notifications_none" : "notifications_active"
        size: 35
        color: root.unread === 0 ? Theme.white60 : Theme.bellUnread
    }

    Text {
        objectName: "bellBadge"
        anchors.centerIn: parent
        visible: root.unread > 0
        text: ScaffoldRules.badgeText(root.unread)
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: Theme.fontBody
        font.bold: true
    }

    TapHandler {
        id: tap

        onTapped: root.tapped()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
