import QtQuick
import Quorvane.Call

// A window with the room page's surface host, as the shell holds it.
Window {
    width: 640
    height: 480
    visible: true

    RoomSurfaceHost {
        objectName: "surfaceHost"
        anchors.fill: parent
    }
}
