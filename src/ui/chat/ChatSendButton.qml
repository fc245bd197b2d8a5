import QtQuick
import Quorvane.Components

// The send button of a chat bar: brighter while the field holds text; always clickable.
Rectangle {
    id: root

    property bool hasText: false

    signal clicked

    objectName: "chatSendButton"
    width: 44
    height: 40
    radius: 12
    color: root.hasText ? Theme.withAlpha(Theme.blue, 0.1) : Theme.withAlpha(Theme.white, 0.03)

    AtomIcon {
        anchors.centerIn: parent
        name: "send"
        size: 20
        color: root.hasText ? Theme.blueAccent : Theme.white30
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
