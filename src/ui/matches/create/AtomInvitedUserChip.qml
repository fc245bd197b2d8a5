import QtQuick
import QtQuick.Controls
import Quorvane.Components

// An invited player: a pill with a round picture, the name and a remove button.
Rectangle {
    id: root

    property string name
    property string imageUrl

    signal removed

    implicitWidth: row.implicitWidth + 2 * Theme.spacingSmall
    implicitHeight: 36
    radius: height / 2
    color: Theme.white10

    Row {
        id: row

        anchors.centerIn: parent
        spacing: Theme.spacingSmall

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            radius: 12
            color: Theme.withAlpha(Theme.grey, 0.35)
            clip: true

            Image {
                anchors.fill: parent
                source: root.imageUrl !== "" ? Images.netRound(root.imageUrl) : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.name
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontBody
        }

        ToolButton {
            objectName: "removeChip"
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.REMOVE_PLAYER"))
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            padding: 0
            text: "cancel"
            font.family: Theme.iconFontFamily
            font.pixelSize: 16
            // Material buttons write their text in capitals, which breaks the icon ligature.
            font.capitalization: Font.MixedCase
            onClicked: root.removed()
        }
    }
}
