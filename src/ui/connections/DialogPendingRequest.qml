import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// A request the shown user sent to the signed-in user: reject or accept it.
ConnectionDialogFrame {
    id: root

    required property ConnectionFace face

    objectName: "dialogPendingRequest"
    thumb: root.face.thumb
    title: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT", {
                name: root.face.username
            }))
    question: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.ACCEPT_REQUEST"))
    buttons: [
        Button {
            objectName: "dialogPendingReject"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.REJECT"))
            palette.buttonText: Theme.redAccent
            onClicked: {
                root.face.rejectRequest();
                root.close();
            }
        },
        Button {
            objectName: "dialogPendingAccept"
            flat: true
            font.capitalization: Font.MixedCase
            text: (TranslationProvider.revision, TranslationProvider.text("CONNECTIONS.REQUESTS.ACCEPT"))
            palette.buttonText: Theme.greenAccent
            onClicked: {
                root.face.acceptRequest();
                root.close();
            }
        }
    ]
}
