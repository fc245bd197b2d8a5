import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// The room page beside the side menu's call entry in both forms, as the shell
// holds them, and the window's toast overlay. Under the page, where the room's
// web surface would draw the videos, a stand-in paints the areas the test
// hands it.
ApplicationWindow {
    id: window

    // Of {sid, x, y, width, height}: the visible part of each placed video.
    property var videoAreas: []

    width: 1100
    height: 800
    visible: true
    color: Theme.background

    Repeater {
        model: window.videoAreas

        Rectangle {
            required property var modelData
            readonly property string sid: modelData.sid

            objectName: "videoArea"
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            gradient: Gradient {
                GradientStop { position: 0; color: "#3a4a6b" }
                GradientStop { position: 1; color: "#1d2538" }
            }

            Text {
                anchors.centerIn: parent
                color: "#8090b0"
                font.pixelSize: 12
                text: parent.modelData.sid
            }
        }
    }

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

    ToastOverlay {}
}
