import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan

// Two match-room panels and the side menu's expanded and collapsed entries,
// as the match room and the side menu will hold them.
ApplicationWindow {
    width: 900
    height: 420
    visible: true
    color: Theme.background

    Column {
        x: 20
        y: 20
        width: 560
        spacing: 24

        MoleculeLanSessionPanel {
            objectName: "panelA"
            matchId: "match-a"
            width: parent.width
        }
        MoleculeLanSessionPanel {
            objectName: "panelB"
            matchId: "match-b"
            width: parent.width
        }
    }

    Rectangle {
        x: 620
        y: 0
        width: Theme.sideMenuExpandedWidth
        height: parent.height
        color: Theme.sideMenu

        Column {
            y: 20
            width: parent.width
            spacing: 20

            MoleculeActiveLanControls {
                objectName: "menuExpanded"
                width: parent.width
                expanded: true
            }
            MoleculeActiveLanControls {
                objectName: "menuCollapsed"
                width: Theme.sideMenuWidth
                expanded: false
            }
        }
    }

    ToastOverlay {
        anchors.fill: parent
    }
}
