import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components
import Quorvane.Services

// The connection icon button of a search row. It follows the four connection
// events of the live channel while it exists and changes its face when one
// names the shown user; removing the row ends the subscriptions.
Item {
    id: root

    // A SimpleUser map of this row's own.
    required property var user
    readonly property int status: face.status

    visible: ConnectionButtonLook.name(root.status) !== ""
    implicitWidth: visible ? 44 : 0
    implicitHeight: visible ? 44 : 0

    ConnectionFace {
        id: face

        user: root.user
    }

    LiveEvent {
        name: "user:new_request_connection"
        onReceived: data => face.apply("user:new_request_connection", data)
    }

    LiveEvent {
        name: "user:request_accepted"
        onReceived: data => face.apply("user:request_accepted", data)
    }

    LiveEvent {
        name: "user:connection_rejected"
        onReceived: data => face.apply("user:connection_rejected", data)
    }

    LiveEvent {
        name: "user:connection_canceled"
        onReceived: data => face.apply("user:connection_canceled", data)
    }

    ToolButton {
        objectName: "connectionIcon" + ConnectionButtonLook.name(root.status) + ":" + (root.user.username ?? "")
        anchors.fill: parent
        contentItem: AtomIcon {
            name: ConnectionButtonLook.icon(root.status)
            size: 24
            color: ConnectionButtonLook.colour(root.status)
        }
        onClicked: {
            switch (root.status) {
            case 0:
                face.requestConnection();
                break;
            case 1:
                requested.open();
                break;
            case 2:
                pending.open();
                break;
            case 3:
                face.openChat();
                break;
            }
        }
    }

    DialogRequested {
        id: requested

        face: face
    }

    DialogPendingRequest {
        id: pending

        face: face
    }
}
