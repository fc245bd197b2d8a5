import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The match dialog's box: corners of radius 16 over a blur of the page behind
// it (sigma 15 in both directions), under a translucent panel.
Item {
    id: frame

    BackdropBlur {
        objectName: "matchDialogBlur"
        anchors.fill: parent
        // The page alone: the popups' layer, with this dialog, is not in it.
        source: frame.ApplicationWindow.contentItem
        sigma: 15
        radius: 16
    }

    Rectangle {
        objectName: "matchDialogPanel"
        anchors.fill: parent
        radius: 16
        color: Theme.frostedPanel
        border.color: Theme.faintLine
    }
}
