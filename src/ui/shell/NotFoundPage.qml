import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// A location that matches no route: one button leads back to "/".
Item {
    objectName: "notFoundPage"

    Column {
        anchors.centerIn: parent
        spacing: 16

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: TranslationProvider.revision, TranslationProvider.text("ERRORS.SERVER.UNKNOWN")
            textFormat: Text.PlainText
            font.pixelSize: 28
            font.bold: true
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Router.location
            textFormat: Text.PlainText
            font.family: "monospace"
            opacity: 0.7
        }

        Button {
            objectName: "notFoundHomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK")
            onClicked: Router.go("/")
        }
    }
}
