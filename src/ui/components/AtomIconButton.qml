import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A button drawn as one Material glyph. The glyph's ligature name ("arrow_back")
// means nothing to a screen reader, so every icon button is given its accessible
// name from the translation tables. Tab reaches it, Return or Space presses it,
// and the focus ring shows where the keyboard is.
ToolButton {
    id: root

    required property string accessibleName
    property string iconName
    property int iconSize: 24
    property color iconColor: Theme.white

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: root.accessibleName

    contentItem: AtomIcon {
        name: root.iconName
        size: root.iconSize
        color: root.iconColor
    }

    FocusRing {
        radius: Math.min(root.width, root.height) / 2
        outset: 0
    }
}
