import QtQuick
import QtQuick.Controls
import Quorvane.Notifications
import Quorvane.Components
import Quorvane.Services

// The bell's popup: 10 pixels below the bell with its right edge on the bell's,
// kept inside the window. Opening it loads the notifications and marks them all
// read on the service. `list` takes the notification list view.
Popup {
    id: root

    property alias list: listSlot.data

    function openUnder(bell) {
        const corner = bell.mapToItem(null, 0, 0);
        const window = bell.Window.window;
        const windowWidth = window ? window.width : root.width;
        const windowHeight = window ? window.height : root.height;
        NotificationActions.openPopup();
        root.parent = Overlay.overlay;
        root.x = Math.max(0, Math.min(corner.x + bell.width - root.width, windowWidth - root.width));
        root.y = Math.max(0, Math.min(corner.y + bell.height + 10, windowHeight - root.height));
        root.open();
    }

    objectName: "notificationPopup"
    width: 400
    height: Math.min(600, content.implicitHeight)
    padding: 0
    // Without focus the popup never sees Escape.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    // An item of the list that navigates leaves the popup behind.
    Connections {
        target: Router

        function onLocationChanged() {
            root.close();
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: 18
            color: Theme.black54
        }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.popupPanel
        }
    }

    Column {
        id: content

        width: parent.width

        Label {
            padding: Theme.spacingMedium
            text: (TranslationProvider.revision, TranslationProvider.text("HEADER.NOTIFICATIONS"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.bold: true
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.faintLine
        }

        Item {
            id: listSlot

            width: parent.width
            implicitHeight: Math.min(600 - 120, listSlot.children.length === 1 ? fallback.contentHeight + 2 * Theme.spacing : childrenRect.height)

            OrganismNotifications {
                id: fallback

                visible: listSlot.children.length === 1
                anchors.fill: parent
                anchors.margins: Theme.spacing
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.faintLine
        }

        Button {
            objectName: "notificationPopupAll"
            flat: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.TITLE"))
            font.pixelSize: Theme.fontLabel
            palette.buttonText: Theme.dimmedWhite
            onClicked: {
                root.close();
                Router.push("/notifications", null);
            }
        }
    }
}
