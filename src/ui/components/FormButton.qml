import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A full-width, 55-pixel pill button with a 5-pixel blue outline; no loading
// state and no fade-in.
Button {
    id: root

    function run(callback) {
        if (typeof callback === "function")
            callback();
    }

    property string label
    property var pressAction: null
    property color backgroundColor: Theme.transparent

    implicitHeight: Theme.formButtonHeight
    enabled: root.pressAction !== null
    hoverEnabled: true
    Accessible.name: root.label
    onClicked: {
        if (root.pressAction !== null)
            root.run(root.pressAction);
    }

    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.withAlpha(Theme.pink, 0.2) : root.backgroundColor
        border.width: 5
        border.color: Theme.blue
    }

    contentItem: Label {
        text: root.label
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: Theme.fontButton
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    FocusRing {
        radius: height / 2
    }
}
