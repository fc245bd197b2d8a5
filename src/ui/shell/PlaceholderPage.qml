import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// Stands for a page whose screen is not built yet: it names the page.
Item {
    objectName: "placeholderPage"

    Column {
        anchors.centerIn: parent
        spacing: 8

        Label {
            objectName: "placeholderPageName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Router.pageKey
            textFormat: Text.PlainText
            font.pixelSize: 32
            font.bold: true
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Router.path
            textFormat: Text.PlainText
            opacity: 0.6
        }
    }
}
