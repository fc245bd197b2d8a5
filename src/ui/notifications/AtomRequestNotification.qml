import QtQuick
import Quorvane.Notifications
import Quorvane.Components

// A connection request: a click opens the dialog that accepts or rejects it.
// The item itself leaves when the live channel drops the request's row.
Item {
    id: root

    // The row: "id", "type", "title", "thumb", "path", "sender" (a user map or undefined).
    required property var notification
    readonly property var sender: root.notification.sender
    readonly property string username: root.sender ? (root.sender.username ?? "") : ""

    implicitHeight: card.implicitHeight

    NotificationCard {
        id: card

        objectName: "requestNotification:" + root.username
        width: parent.width
        picture.imageUrl: root.notification.thumb ?? ""
        picture.fallbackIcon: "person_outline"
        title: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.CONNECTION_REQUEST", {
                    name: root.notification.title
                }))
        username: root.username
        trailingIcon: "more_vert"
        onTapped: dialog.open()
    }

    NotificationRequestDialog {
        id: dialog

        notification: root.notification
    }
}
