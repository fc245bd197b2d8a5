import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: root

    title: "Quorvane"
    width: 1100
    height: 800
    minimumWidth: 1100
    minimumHeight: 800
    visible: true
    color: "#0A0019"

    Material.theme: Material.Dark
    Material.background: "#0A0019"

    Label {
        anchors.centerIn: parent
        text: "Quorvane"
        font.pixelSize: 48
        font.bold: true
        color: "white"
    }
}
