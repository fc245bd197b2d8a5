import QtQuick
import Quorvane.Components

// The keyboard focus outline of a control: drawn around the item it is placed
// in while that item has the focus from the keyboard (Tab, Shift+Tab, or a
// focus the client moved while the keyboard is in use), never after a click:
// the control's visualFocus, or for a plain item the same rule read from its
// focus events.
Rectangle {
    id: root

    // The item whose focus the ring shows; its parent by default.
    property var control: root.parent
    // How far the ring stands outside the item.
    property real outset: 3

    readonly property bool keyboardFocus: {
        if (!root.control || !root.control.activeFocus)
            return false;
        return root.control.visualFocus ?? plainFocus.shown;
    }

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -root.outset
    visible: root.keyboardFocus
    z: 100
    color: Theme.transparent
    radius: 8
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing

    VisualFocus {
        id: plainFocus

        item: root.control && root.control.visualFocus === undefined ? root.control : null
    }
}
