import QtQuick
import Quorvane.Account
import Quorvane.Components

// A text of the guest forms that fades in over 300 ms after `delayMs`; as a
// link it is blue and bold and reacts to clicks, and Tab reaches it, where Return
// or Space follows it. A Text, not a Label: Qt 6.4's Label gives itself the
// static-text role when a screen reader connects, over the link role set here.
Text {
    id: root

    textFormat: Text.PlainText
    property int delayMs: 0
    property bool link: true

    signal activated

    color: root.link ? Theme.blue : Theme.white
    font.bold: root.link
    font.pixelSize: Theme.fontBody
    activeFocusOnTab: root.link
    Accessible.role: root.link ? Accessible.Link : Accessible.StaticText
    // The tables lead some links with a blank that only spaces them from the text before.
    Accessible.name: root.text.trim()
    Accessible.onPressAction: root.activated()
    Keys.onReturnPressed: root.activated()
    Keys.onEnterPressed: root.activated()
    Keys.onSpacePressed: root.activated()

    SequentialAnimation on opacity {
        PropertyAction {
            value: 0
        }
        PauseAnimation {
            duration: root.delayMs
        }
        NumberAnimation {
            to: 1
            duration: Theme.fadeMs
            easing.type: Easing.OutCubic
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.link
        cursorShape: root.link ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activated()
    }

    FocusRing {
        radius: 4
    }
}
