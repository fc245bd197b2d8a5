import QtQuick
import Quorvane.Account
import Quorvane.Components

// The password-recovery request page: title and the e-mail form.
Flickable {
    id: root

    objectName: "forgotPasswordPage"
    contentWidth: width
    contentHeight: column.implicitHeight + 16
    clip: true

    Column {
        id: column

        y: 8
        width: Math.min(root.width - 16, 600)
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 20
        spacing: 20

        CenterTitleAtom {
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("RECOVER_PASSWORD.TITLE"))
            font.family: Theme.displayFontFamily
            font.pixelSize: 30
        }

        OrganismRecoverPasswordForm {
            width: parent.width
        }
    }
}
