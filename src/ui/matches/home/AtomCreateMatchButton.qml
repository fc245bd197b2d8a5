import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// The stadium-shaped button that opens the create-match wizard.
Button {
    id: root

    objectName: "createMatchButton"
    flat: true
    onClicked: Router.push("/new", null)

    background: Rectangle {
        radius: height / 2
        color: root.hovered ? Theme.white8 : Theme.transparent
        border.width: 1.5
        border.color: Theme.yellow
    }

    contentItem: Row {
        spacing: Theme.spacingSmall

        AtomIcon {
            name: "bolt"
            color: Theme.yellow
            size: 24
            anchors.verticalCenter: parent.verticalCenter
        }

        Label {
            text: (TranslationProvider.revision, TranslationProvider.text("HEADER.MATCH"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontBody
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
