pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The notification list of the process-wide holder: a request item for each
// connection request, an invitation item for every other notification, and
// below them the spinner while nothing has loaded, or the empty or error text
// when the list holds nothing.
ListView {
    id: root

    property NotificationActions actions: NotificationActions {}

    objectName: "notificationList"
    clip: true
    spacing: Theme.spacing
    model: root.actions.notifications
    boundsBehavior: Flickable.DragOverBounds

    delegate: Loader {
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
        sourceComponent: cell.type === 1 ? requestItem : invitationItem

        Component {
            id: requestItem

            AtomRequestNotification {
                notification: cell.notification
                actions: root.actions
            }
        }

        Component {
            id: invitationItem

            AtomInvitationNotification {
                notification: cell.notification
                actions: root.actions
            }
        }
    }

    footer: Item {
        width: root.width
        height: root.actions.status === 0 || root.actions.count === 0 ? 200 : 0

        BusyIndicator {
            objectName: "notificationsSpinner"
            anchors.centerIn: parent
            visible: root.actions.status === 0
            running: visible
        }

        Label {
            objectName: "notificationsEmpty"
            anchors.centerIn: parent
            visible: root.actions.status !== 0 && root.actions.count === 0
            text: (TranslationProvider.revision, TranslationProvider.text(root.actions.status === 2 ? "NOTIFICATIONS.ERROR_LOADING" : "NOTIFICATIONS.EMPTY"))
            color: Theme.white60
            font.pixelSize: Theme.fontBody
        }
    }
}
