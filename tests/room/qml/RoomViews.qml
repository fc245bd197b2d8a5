import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Room

// The room page beside the side menu's call entry in both forms, as the shell
// holds them.
ApplicationWindow {
    width: 1100
    height: 800
    visible: true
    color: Theme.background

    LiveRoomPage {
        x: 0
        y: 0
        width: 800
        height: 800
    }

    Rectangle {
        x: 820
        width: Theme.sideMenuExpandedWidth
        height: parent.height
        color: Theme.sideMenu

        Column {
            y: 20
            width: parent.width
            spacing: 20

            MoleculeActiveCallControls {
                objectName: "callExpanded"
                width: parent.width
                expanded: true
            }
            MoleculeActiveCallControls {
                objectName: "callCollapsed"
                width: Theme.sideMenuWidth
                expanded: false
            }
        }
    }
}
