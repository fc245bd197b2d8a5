pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// Our own picker of the screens to share (the browser engine offers none and
// captures whole screens only). Dismissing it passes an empty id.
Dialog {
    id: root

    // [{ "id", "name", "width", "height" }]
    property var screens: []
    property bool answered: false

    signal picked(string sourceId)

    objectName: "screenPicker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    title: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.SHARE_SCREEN"))

    onOpened: root.answered = false
    onClosed: {
        if (!root.answered)
            root.picked("");
    }

    Column {
        spacing: Theme.spacingSmall

        Repeater {
            model: root.screens

            ItemDelegate {
                id: choice

                required property var modelData

                objectName: "screenChoice"
                width: 280
                text: choice.modelData.name + "  " + choice.modelData.width + " × " + choice.modelData.height
                icon.name: ""
                // A window's name is its program's choice.
                contentItem: Label {
                    text: choice.text
                    textFormat: Text.PlainText
                    font: choice.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.answered = true;
                    root.close();
                    root.picked(choice.modelData.id);
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "screenPickerCancel"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
            onClicked: root.close()
        }
    }
}
