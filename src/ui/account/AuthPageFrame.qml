import QtQuick
import Quorvane.Account
import Quorvane.Components

// The frame of the sign-in and registration pages: wider than 800, the centred
// card with the branding pane on 5 parts beside the content on 6; else the
// content alone. The content sets its parent to `slot`.
Item {
    id: root

    property real windowWidth: Window.width
    readonly property bool desktop: root.windowWidth > 800
    // Where the content goes in the layout in use.
    readonly property Item slot: root.desktop ? cardSlot : compactSlot

    OrganismDesktopAuthLayout {
        anchors.fill: parent
        visible: root.desktop

        Row {
            anchors.fill: parent

            OrganismAuthBranding {
                width: parent.width * 5 / 11
                height: parent.height
            }

            Item {
                id: cardSlot

                width: parent.width * 6 / 11
                height: parent.height
            }
        }
    }

    Item {
        id: compactSlot

        anchors.fill: parent
    }
}
