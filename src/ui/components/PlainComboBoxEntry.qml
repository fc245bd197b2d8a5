import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T

// One entry of a ComboBox's list, drawn as plain text: entries can be names
// from elsewhere (a device's). The box's model is a list of values or of maps
// whose `textRole` names the text.
MenuItem {
    id: root

    required property var modelData
    required property int index
    required property T.ComboBox box

    width: ListView.view ? ListView.view.width : implicitWidth
    text: root.box.textRole ? root.modelData[root.box.textRole] : root.modelData
    highlighted: root.box.highlightedIndex === root.index
    hoverEnabled: root.box.hoverEnabled
    Material.foreground: root.box.currentIndex === root.index ? root.box.Material.accent : root.box.Material.foreground

    contentItem: Label {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
