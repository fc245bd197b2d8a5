import QtQuick
import QtQuick.Controls
import Quorvane.Components

// "/platforms": the shared platform picker over a list of the page's own that
// nothing saves; leaving the page discards the choice.
Flickable {
    id: root

    objectName: "platformsPage"
    contentWidth: width
    contentHeight: picker.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    PlatformSelection {
        id: chosenPlatforms
    }

    PlatformsView {
        id: picker

        width: root.width
        selection: chosenPlatforms
    }
}
