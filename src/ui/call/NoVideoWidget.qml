import QtQuick
import Quorvane.Components

// The placeholder of a tile without picture: a blue crossed-out camera, 30 %
// of the smaller side.
Item {
    id: root

    AtomIcon {
        anchors.centerIn: parent
        name: "videocam_off"
        size: Math.max(1, Math.round(0.3 * Math.min(root.width, root.height)))
        color: Theme.blue
    }
}
