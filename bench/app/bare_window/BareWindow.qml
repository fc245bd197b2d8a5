import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    width: 1100
    height: 800
    visible: true
    title: "Bare"
    Material.theme: Material.Dark

    Column {
        anchors.centerIn: parent
        spacing: 16

        Label {
            text: "A bare window"
            font.pixelSize: 32
        }

        Button {
            text: "Continue"
        }
    }
}
