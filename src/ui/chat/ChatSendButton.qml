import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The send button of a chat bar: brighter while the field holds text; always clickable.
AbstractButton {
    id: root

    property bool hasText: false

    objectName: "chatSendButton"
    width: 44
    height: 40
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.SEND_MESSAGE"))

    background: Rectangle {
        radius: 12
        color: root.hasText ? Theme.withAlpha(Theme.blue, 0.1) : Theme.withAlpha(Theme.white, 0.03)
    }

    contentItem: AtomIcon {
        name: "send"
        size: 20
        color: root.hasText ? Theme.blueAccent : Theme.white30
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        radius: 12
    }
}
