import QtQuick
import QtQuick.Controls
import Quorvane.Components

// "/platforms": the platform picker over a list of the page's own that nothing
// saves. The picker itself is a shared component; until it is available this
// page holds its region.
Item {
    id: root

    // The list the picker edits; leaving the page discards it.
    property var chosenPlatforms: []

    Item {
        id: pickerRegion

        objectName: "platformsPickerRegion"
        anchors.fill: parent
    }
}
