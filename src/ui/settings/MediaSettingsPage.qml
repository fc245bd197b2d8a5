import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Settings

// The camera and microphone page: its view centred in a vertical scroll view.
Flickable {
    id: root

    objectName: "mediaSettingsPage"
    contentWidth: width
    contentHeight: Math.max(height, view.implicitHeight)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    ViewMediaSettings {
        id: view

        width: Math.min(root.width, 900)
        x: (root.width - width) / 2
    }
}
