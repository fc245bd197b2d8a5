import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The window's one alert (the Alerts service): a modal sentence without buttons;
// a click outside it or Escape closes it. Place it once at the window root.
Popup {
    id: root

    anchors.centerIn: Overlay.overlay
    modal: true
    // Without focus the popup never sees Escape.
    focus: true
    visible: Alerts.open
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: Theme.spacingLarge
    width: Math.min(480, (parent ? parent.width : 480) - 2 * Theme.spacingHuge)

    onClosed: Alerts.close()

    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }

    background: Rectangle {
        color: Theme.black87Panel
        radius: 20
        border.width: 2
        border.color: Alerts.kind === Alerts.Success ? Theme.lightBlue : Theme.red
    }

    contentItem: Column {
        spacing: Theme.spacingMedium

        AtomIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: Alerts.kind === Alerts.Success ? "check_circle" : "warning"
            size: 48
            color: Alerts.kind === Alerts.Success ? Theme.green : Theme.yellow
        }

        Label {
            objectName: "alertText"
            width: parent.width
            text: Alerts.text
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
