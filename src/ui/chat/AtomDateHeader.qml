import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The day separator above the first message of a local calendar day.
Item {
    id: root

    property date date

    implicitHeight: pill.height + 32
    implicitWidth: pill.width

    Rectangle {
        id: pill

        anchors.centerIn: parent
        width: label.implicitWidth + 24
        height: label.implicitHeight + 8
        radius: 12
        color: Theme.black45

        Label {
            id: label

            objectName: "dayHeader"
            anchors.centerIn: parent
            text: TranslationProvider.revision, ChatDateTexts.dayHeader(root.date)
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
        }
    }
}
