import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tool tip that draws its text as plain text: the attached ToolTip leaves
// the format to Qt's guess, and a tip can carry words from elsewhere (a
// participant's or a session's name).
ToolTip {
    id: root

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        wrapMode: Text.Wrap
        color: root.Material.foreground
    }
}
