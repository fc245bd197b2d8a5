import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Notifications
import Quorvane.Components

// The common frame of a notification item: a translucent dark rounded card
// with the leading picture, a title, the sender's "@" line (none without a
// sender) and a trailing icon.
Rectangle {
    id: root

    property alias picture: picture
    property string title
    property string username
    property string trailingIcon

    signal tapped

    implicitHeight: 80
    radius: 14
    color: tap.pressed ? Theme.white10 : Theme.black45
    border.color: Theme.faintLine
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.description: root.username
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    AtomUserPFP {
        id: picture

        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        radius: 30
        fallbackSize: 30
        background: Theme.white10
    }

    Column {
        anchors.left: picture.right
        anchors.leftMargin: Theme.spacingMedium
        anchors.right: trailing.left
        anchors.rightMargin: Theme.spacing
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingTiny

        Label {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 15
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Label {
            width: parent.width
            visible: root.username !== ""
            text: "@" + root.username
            textFormat: Text.PlainText
            color: Theme.greenAccent
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    AtomIcon {
        id: trailing

        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        name: root.trailingIcon
        size: 22
        color: Theme.white54
    }

    TapHandler {
        id: tap

        onTapped: root.tapped()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        radius: 14
    }
}
