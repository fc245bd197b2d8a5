import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// Another user's picture, name and user name.
Column {
    id: root

    // A SimpleUser map.
    required property var user

    padding: 20
    spacing: 0

    AtomUserPFP {
        anchors.horizontalCenter: parent.horizontalCenter
        imageUrl: root.user.thumb ?? ""
        radius: 50
    }

    Item {
        width: 1
        height: 15
    }

    Label {
        objectName: "profileName"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.user.name ?? ""
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: 22
        font.bold: true
    }

    Item {
        width: 1
        height: 5
    }

    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "@" + (root.user.username ?? "")
        textFormat: Text.PlainText
        color: Theme.grey
        horizontalAlignment: Text.AlignHCenter
    }
}
