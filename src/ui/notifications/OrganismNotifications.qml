import QtQuick
import QtQuick.Controls
import Quorvane.Notifications
import Quorvane.Components

// The notification list of the process-wide holder: a request item for each
// connection request, an invitation item for every other notification, and
// below them the spinner while nothing has loaded, or the empty or error text
// when the list holds nothing.
ListView {
    id: root

    objectName: "notificationList"
    clip: true
    spacing: Theme.spacing
    model: NotificationActions.notifications
    boundsBehavior: Flickable.DragOverBounds

    // Both items stand in every row and the row's type shows one of them.
    delegate: Item {
        id: cell

        required property string notificationId
        required property int type
        required property string title
        required property var thumb
        required property string path
        required property var sender
        readonly property var notification: ({
                id: cell.notificationId,
                type: cell.type,
                title: cell.title,
                thumb: cell.thumb ?? "",
                path: cell.path,
                sender: cell.sender
            })

        width: ListView.view.width
        implicitHeight: cell.type === 1 ? requestItem.implicitHeight : invitationItem.implicitHeight

        AtomRequestNotification {
            id: requestItem

            width: parent.width
            visible: cell.type === 1
            notification: cell.notification
        }

        AtomInvitationNotification {
            id: invitationItem

            width: parent.width
            visible: cell.type !== 1
            notification: cell.notification
        }
    }

    footer: Item {
        width: ListView.view.width
        height: NotificationActions.view === NotificationActions.None ? 0 : 200

        BusyIndicator {
            objectName: "notificationsSpinner"
            anchors.centerIn: parent
            visible: NotificationActions.view === NotificationActions.Spinner
            running: visible
        }

        Label {
            objectName: "notificationsEmpty"
            anchors.centerIn: parent
            visible: NotificationActions.view === NotificationActions.Empty || NotificationActions.view === NotificationActions.Failed
            text: (TranslationProvider.revision, TranslationProvider.text(NotificationActions.view === NotificationActions.Failed ? "NOTIFICATIONS.ERROR_LOADING" : "NOTIFICATIONS.EMPTY"))
            textFormat: Text.PlainText
            color: Theme.white60
            font.pixelSize: Theme.fontBody
        }
    }
}
