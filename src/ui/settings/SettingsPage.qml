import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Settings

// The settings hub: its menu centred in a vertical scroll view.
Flickable {
    id: root

    objectName: "settingsPage"
    contentWidth: width
    contentHeight: view.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    ViewSettings {
        id: view

        width: Math.min(root.width, 900)
        x: (root.width - width) / 2
    }
}
