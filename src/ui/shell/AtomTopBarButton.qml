import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// The notification bell: an empty bell in white 60 %, or with unread
// notifications the active bell in the unread colour with the badge over it.
// Its accessible name says how many are unread.
AbstractButton {
    id: root

    readonly property int unread: NotificationsBloc.unreadCount

    signal tapped

    objectName: "notificationBell"
    width: 50
    height: 50
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: (TranslationProvider.revision, root.unread === 0 ? TranslationProvider.text("HEADER.NOTIFICATIONS") : TranslationProvider.text("A11Y.UNREAD_NOTIFICATIONS", {
            "count": ScaffoldRules.badgeText(root.unread)
        }))
    onClicked: root.tapped()

    background: Rectangle {
        radius: 12
        color: root.pressed ? Theme.white10 : Theme.transparent
    }

    contentItem: Item {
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
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        radius: 12
        outset: 0
    }
}
