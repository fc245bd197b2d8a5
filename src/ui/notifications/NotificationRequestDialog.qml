import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Notifications
import Quorvane.Components

// The answer to a connection request of the notification list. Without the
// sender's cached row there is no id to answer with: the buttons stay disabled.
ConnectionDialogFrame {
    id: root

    required property var notification
    readonly property var sender: root.notification.sender
    readonly property string senderId: root.sender ? (root.sender.id ?? "") : ""

    objectName: "notificationRequestDialog"
    thumb: root.sender ? (root.sender.thumb ?? "") : ""
    title: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.CONNECTION_REQUEST", {
                name: root.sender ? root.sender.name : root.notification.title
            }))
    subtitle: "@" + (root.sender ? (root.sender.username ?? "") : "")
    subtitleColor: Theme.olive
    question: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.ACCEPT_REQUEST_TITLE"))
    buttons: [
        Button {
            objectName: "notificationReject"
            flat: true
            font.capitalization: Font.MixedCase
            enabled: root.senderId !== ""
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.REJECT"))
            palette.buttonText: Theme.redAccent
            onClicked: {
                NotificationActions.reject(root.senderId);
                root.close();
            }
        },
        Button {
            objectName: "notificationAccept"
            flat: true
            font.capitalization: Font.MixedCase
            enabled: root.senderId !== ""
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.ACCEPT"))
            palette.buttonText: Theme.greenAccent
            onClicked: {
                NotificationActions.accept(root.senderId);
                root.close();
            }
        }
    ]
}
