import QtQuick
import Quorvane.Notifications
import Quorvane.Components

// A match invitation (and any other notification that is not a request): a
// click opens its match; a swipe from the start edge towards the end deletes
// it. A finished swipe takes the card away at once; the row goes once the
// service has acknowledged the deletion, and a refusal brings the card back.
Item {
    id: root

    required property var notification
    readonly property var sender: root.notification.sender
    // The share of the width a swipe must pass to count.
    readonly property real swipeThreshold: 0.4

    implicitHeight: deletion.away ? 0 : card.implicitHeight
    clip: true

    InvitationSwipeController {
        id: deletion

        notificationId: root.notification.id
        onAwayChanged: card.x = deletion.away ? root.width : 0
    }

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        visible: card.x > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Theme.red
            }
            GradientStop {
                position: 1
                color: Theme.transparent
            }
        }

        AtomIcon {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            size: 40
        }
    }

    NotificationCard {
        id: card

        objectName: "invitationNotification:" + root.notification.id
        width: parent.width
        picture.imageUrl: Images.resizeRawgImage(root.notification.thumb ?? "")
        picture.fallbackIcon: "sports_esports"
        title: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.INVITATION_TO_MATCH")).trim() + " " + root.notification.title
        username: root.sender ? (root.sender.username ?? "") : ""
        trailingIcon: "arrow_forward"
        onTapped: NotificationActions.open(root.notification.type, root.notification.path)

        Behavior on x {
            enabled: !swipe.active
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        DragHandler {
            id: swipe

            objectName: "invitationSwipe"
            target: card
            yAxis.enabled: false
            xAxis.minimum: 0
            xAxis.maximum: root.width
            onActiveChanged: {
                if (active)
                    return;
                if (card.x >= root.width * root.swipeThreshold)
                    deletion.swiped();
                card.x = deletion.away ? root.width : 0;
            }
        }
    }
}
