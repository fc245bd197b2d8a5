import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components

// The submit button of a form: full width, 55 high, pill-shaped. With an action
// it has a 2-pixel blue outline; while `loading` it shows a spinner and ignores
// presses. It fades in over 300 ms after 400 ms.
Button {
    id: root

    function run(callback) {
        if (typeof callback === "function")
            callback();
    }

    property string label
    // A function called on a press; null disables the button.
    property var pressAction: null
    property color backgroundColor: Theme.transparent
    property bool loading: false
    property bool fadeIn: true

    implicitHeight: Theme.formButtonHeight
    enabled: root.pressAction !== null && !root.loading
    opacity: root.fadeIn ? 0 : 1
    hoverEnabled: true
    Accessible.name: root.label

    onClicked: {
        if (root.pressAction !== null && !root.loading)
            root.run(root.pressAction);
    }

    Component.onCompleted: {
        if (root.fadeIn)
            appear.start();
    }

    SequentialAnimation {
        id: appear

        PauseAnimation {
            duration: Theme.loadingButtonDelayMs
        }
        NumberAnimation {
            target: root
            property: "opacity"
            to: 1
            duration: Theme.fadeMs
        }
    }

    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.withAlpha(Theme.pink, 0.2) : root.backgroundColor
        border.width: root.pressAction !== null ? 2 : 0
        border.color: Theme.blue
    }

    contentItem: Item {
        implicitHeight: Theme.formButtonHeight

        Label {
            objectName: "formButtonLabel"
            anchors.centerIn: parent
            visible: !root.loading
            text: root.label
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontButton
        }

        BusyIndicator {
            objectName: "formButtonSpinner"
            anchors.centerIn: parent
            visible: root.loading
            running: root.loading
            width: 32
            height: 32
            Material.accent: Theme.white
        }
    }

    FocusRing {
        radius: height / 2
    }
}
