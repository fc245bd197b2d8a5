import QtQuick
import Quorvane.Components
import Quorvane.Call
import Quorvane.Services

// The signed-in shell's frame. Before the profile has loaded it shows the bare
// page; then the top bar over the page area (80 pixels from the left edge) and
// the side menu laid over it, widening from 80 to 250 while hovered. The mouse's
// back button pops, and so do Escape and Alt+Left that no control took while
// the top bar shows Back. Children go into the page area.
Item {
    id: root

    default property alias page: pageArea.data
    readonly property bool expanded: menuHover.hovered
    readonly property bool shellShown: UserBloc.loadedUser

    Keys.onPressed: event => {
        if (!root.shellShown || !Router.canPop || !ScaffoldRules.isBackKey(event.key, event.modifiers))
            return;
        event.accepted = true;
        Router.pop();
    }

    Component.onCompleted: LocaleChooser.useDeviceLocale()

    // The voice room's browser page lives here while a room is joined, under
    // the pages; it shows only behind the room page.
    RoomSurfaceHost {
        anchors.fill: parent
        visible: Router.pageKey === "LiveRoomPage"
    }

    Item {
        id: pageColumn

        anchors.fill: parent
        anchors.leftMargin: root.shellShown ? Theme.sideMenuWidth : 0

        TopBar {
            id: topBar

            visible: root.shellShown
            width: parent.width
            height: root.shellShown ? Theme.topBarHeight : 0
        }

        Item {
            id: pageArea

            objectName: "shellPageArea"
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    // The widened menu's shadow: black 54 % fading over 10 pixels, 2 to the right.
    Rectangle {
        visible: root.shellShown && root.expanded
        x: menuBox.width + 2 - 5
        width: 10
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Theme.black54
            }
            GradientStop {
                position: 1
                color: Theme.transparent
            }
        }
    }

    Rectangle {
        id: menuBox

        objectName: "sideMenuBox"
        visible: root.shellShown
        height: parent.height
        width: root.expanded ? Theme.sideMenuExpandedWidth : Theme.sideMenuWidth
        color: Theme.background

        Behavior on width {
            NumberAnimation {
                duration: Theme.sideMenuAnimationMs
                easing.type: Easing.InOutQuad
            }
        }

        HoverHandler {
            id: menuHover
        }

        SideMenu {
            anchors.fill: parent
        }
    }

    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: {
            if (Router.canPop)
                Router.pop();
        }
    }
}
