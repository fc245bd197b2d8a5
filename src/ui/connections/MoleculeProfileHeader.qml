import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// Another user's picture, name and user name. The column takes its parent's
// width: a long name ends in an ellipsis, and its tool tip shows it whole.
Column {
    id: root

    // A SimpleUser map.
    required property var user

    width: parent ? parent.width : implicitWidth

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
        id: name

        objectName: "profileName"
        width: root.width - root.leftPadding - root.rightPadding
        horizontalAlignment: Text.AlignHCenter
        text: root.user.name ?? ""
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: 22
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1

        HoverHandler {
            id: nameHover
        }

        PlainToolTip {
            objectName: "profileNameTip"
            visible: nameHover.hovered && name.truncated
            text: name.text
        }
    }

    Item {
        width: 1
        height: 5
    }

    Label {
        width: name.width
        text: "@" + (root.user.username ?? "")
        textFormat: Text.PlainText
        color: Theme.grey
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
