import QtQuick
import Quorvane.Components

// A Material icon glyph by its ligature name ("home", "notifications", ...).
Text {
    id: root

    property string name
    property int size: 24

    text: root.name
    font.family: Theme.iconFontFamily
    font.pixelSize: root.size
    color: Theme.white
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
