import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Quorvane.Components

// One entry of a ComboBox's list, drawn as plain text: entries can be names
// from elsewhere (a device's). The box's model is a list of values or of maps
// whose `textRole` names the text and `iconRole`, when set, an icon's name
// drawn before it.
MenuItem {
    id: root

    required property var modelData
    required property int index
    required property T.ComboBox box
    property string iconRole
    readonly property string iconName: root.iconRole && root.modelData[root.iconRole] ? root.modelData[root.iconRole] : ""

    width: ListView.view ? ListView.view.width : implicitWidth
    text: root.box.textRole ? root.modelData[root.box.textRole] : root.modelData
    highlighted: root.box.highlightedIndex === root.index
    hoverEnabled: root.box.hoverEnabled
    Material.foreground: root.box.currentIndex === root.index ? root.box.Material.accent : root.box.Material.foreground

    // Built without ids: the content is a deferred property.
    contentItem: Item {
        readonly property real textX: root.iconName !== "" ? 20 + Theme.spacingSmall : 0

        implicitWidth: textX + children[1].implicitWidth
        implicitHeight: children[1].implicitHeight

        AtomIcon {
            objectName: "comboEntryIcon_" + root.iconName
            anchors.verticalCenter: parent.verticalCenter
            visible: root.iconName !== ""
            name: root.iconName
            size: 20
            color: root.Material.foreground
        }

        Label {
            x: parent.textX
            width: parent.width - x
            height: parent.height
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
