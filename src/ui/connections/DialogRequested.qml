import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// A request the signed-in user sent to the shown user: dismiss, or withdraw it.
ConnectionDialogFrame {
    id: root

    required property ConnectionFace face

    objectName: "dialogRequested"
    thumb: root.face.thumb
    title: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.HAVE_A_REQUEST", {
                name: root.face.name
            }))
    question: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.WANT_TO_CANCELL"))
    buttons: [
        Button {
            objectName: "dialogRequestedDismiss"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.DISMISS"))
            onClicked: root.close()
        },
        Button {
            objectName: "dialogRequestedCancel"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.CANCEL"))
            palette.buttonText: Theme.redAccent
            onClicked: {
                root.face.cancelRequest();
                root.close();
            }
        }
    ]
}
