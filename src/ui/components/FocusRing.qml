import QtQuick
import Quorvane.Components

// The keyboard focus outline of a control: drawn around the item it is placed
// in while that item has focus from the keyboard (Tab, Shift+Tab or a page that
// gives its first field or list the focus), not after a click.
Rectangle {
    id: root

    // The item whose focus the ring shows; its parent by default.
    property var control: root.parent
    // How far the ring stands outside the item.
    property real outset: 3

    readonly property bool keyboardFocus: {
        if (!root.control || !root.control.activeFocus)
            return false;
        const reason = root.control.focusReason;
        return reason === undefined || reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
            || reason === Qt.ShortcutFocusReason || reason === Qt.OtherFocusReason;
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
}
