import QtQuick
import Quorvane.Components

// A game tile: the game's picture filling the space above the caller's footer, in
// a dark rounded box. Tab reaches it; Return or Space opens it as a click does.
Rectangle {
    id: root

    property string name
    property string image
    default property alias footer: footerSlot.data

    signal tapped

    implicitWidth: 300
    implicitHeight: 240
    radius: 12
    color: Theme.popupPanel
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.name
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    AtomGameImage {
        id: picture

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footerSlot.top
        name: root.name
        image: root.image
        radius: 12
        expand: true
    }

    Item {
        id: footerSlot

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: childrenRect.height
    }

    TapHandler {
        onTapped: root.tapped()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        radius: 12
    }
}
