import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A single-line input with a hint, a prefix icon and the focused border (blue 1,
// radius 40); each tap runs `tapAction` (the date fields open their picker).
TextField {
    id: root

    function run(callback) {
        if (typeof callback === "function")
            callback();
    }

    property string hint
    property string prefixIcon
    property var tapAction: null

    placeholderText: root.hint
    Accessible.name: root.hint
    color: Theme.white
    font.pixelSize: Theme.fontBody
    leftPadding: root.prefixIcon !== "" ? 48 : Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    implicitHeight: 56

    background: Rectangle {
        color: Theme.transparent
        radius: 40
        border.width: 1
        border.color: Theme.blue
    }

    AtomIcon {
        visible: root.prefixIcon !== ""
        name: root.prefixIcon
        size: 22
        color: Theme.white70
        x: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
    }

    TapHandler {
        onTapped: {
            if (root.tapAction)
                root.run(root.tapAction);
        }
    }
}
