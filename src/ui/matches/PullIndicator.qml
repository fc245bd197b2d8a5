import QtQuick
import Quorvane.Components

// The pull-to-refresh mark over a list's top edge: a ring whose arc follows the
// pull (0 to 1) and that spins while a refresh runs.
Item {
    id: root

    property real pull: 0
    property bool refreshing: false

    width: 40
    height: 40
    visible: root.pull > 0 || root.refreshing

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.popupPanel
    }

    Canvas {
        id: arc

        anchors.fill: parent
        anchors.margins: 8
        property real share: root.refreshing ? 0.75 : Math.min(1, root.pull)
        onShareChanged: requestPaint()
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = Theme.cyanAccent;
            context.lineWidth = 3;
            context.beginPath();
            context.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * share);
            context.stroke();
        }

        RotationAnimation on rotation {
            running: root.refreshing
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
