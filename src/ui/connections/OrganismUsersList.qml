import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// The hits of a user search: picture, name, user name and the connection icon
// button; the rows have no action of their own.
ListView {
    id: root

    // SimpleUser maps, each the row's own record.
    property var users: []

    objectName: "usersList"
    clip: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    model: root.users
    spacing: Theme.spacingTiny

    delegate: Item {
        id: row

        required property var modelData

        objectName: "userRow:" + (row.modelData.username ?? "")
        width: ListView.view.width
        height: 64

        AtomUserPFP {
            id: picture

            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
            imageUrl: row.modelData.thumb ?? ""
            radius: 20
            fallbackSize: 24
        }

        Column {
            anchors.left: picture.right
            anchors.leftMargin: Theme.spacingMedium
            anchors.right: button.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                width: parent.width
                text: row.modelData.name ?? ""
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontTitleSmall
                elide: Text.ElideRight
            }

            Label {
                width: parent.width
                text: row.modelData.username ?? ""
                textFormat: Text.PlainText
                color: Theme.white54
                font.pixelSize: Theme.fontBody
                elide: Text.ElideRight
            }
        }

        MoleculeConnectionIconButton {
            id: button

            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
            user: row.modelData
        }
    }
}
