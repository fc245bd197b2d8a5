import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// The labelled connection button of a profile: the face of the status it was
// given, which it never changes by itself. Nothing is drawn for a blocked user.
Item {
    id: root

    // A SimpleUser map.
    required property var user
    readonly property int status: face.status

    visible: ConnectionButtonLook.name(root.status) !== ""
    implicitWidth: visible ? button.implicitWidth : 0
    implicitHeight: visible ? button.implicitHeight : 0

    ConnectionFace {
        id: face

        user: root.user
    }

    Rectangle {
        id: button

        objectName: "connectionButton" + ConnectionButtonLook.name(root.status)
        implicitWidth: content.implicitWidth + 2 * Theme.spacingLarge
        implicitHeight: 44
        radius: height / 2
        color: tap.pressed ? Theme.white10 : Theme.transparent
        border.width: 1
        border.color: ConnectionButtonLook.colour(root.status)

        Row {
            id: content

            anchors.centerIn: parent
            spacing: Theme.spacingSmall

            AtomIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: ConnectionButtonLook.icon(root.status)
                size: 20
                color: ConnectionButtonLook.colour(root.status)
            }

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: (TranslationProvider.revision, TranslationProvider.text(ConnectionButtonLook.labelKey(root.status)))
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontBody
            }
        }

        TapHandler {
            id: tap

            onTapped: root.act()
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    function act() {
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

    DialogRequested {
        id: requested

        face: face
    }

    DialogPendingRequest {
        id: pending

        face: face
    }
}
