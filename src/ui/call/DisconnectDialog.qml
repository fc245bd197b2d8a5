import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The leave dialog: "Cancel" answers false, "Disconnect" true; any other
// dismissal answers nothing and does not leave.
Dialog {
    id: root

    signal answered(bool leave)

    objectName: "disconnectDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    title: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.DIALOGS.DISCONNECT_TITLE"))

    Label {
        text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.DIALOGS.DISCONNECT_CONTENT"))
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "disconnectCancel"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
            onClicked: {
                root.close();
                root.answered(false);
            }
        }
        Button {
            objectName: "disconnectConfirm"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.DIALOGS.DISCONNECT_TITLE"))
            onClicked: {
                root.close();
                root.answered(true);
            }
        }
    }
}
