import QtQuick
import QtQuick.Templates as T

// Names a popup for a screen reader. Qt 6.4 reads a popup's name from the
// popup's own item, which an `Accessible.name` set on the popup never reaches.
// Written at each opening, after the item has named itself.
Binding {
    id: root

    required property T.Popup popup
    property string name

    // The item that holds the popup's content: the one the bus reads.
    target: root.popup.contentItem ? root.popup.contentItem.parent : null
    property: "Accessible.name"
    value: root.name
    when: root.popup.visible
    restoreMode: Binding.RestoreNone
    delayed: true
}
