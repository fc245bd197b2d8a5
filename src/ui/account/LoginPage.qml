import QtQuick
import Quorvane.Account
import Quorvane.Components
import Quorvane.Services

// The sign-in page: title, form, the recovery link and the way to registration.
AuthPageFrame {
    id: root

    objectName: "loginPage"

    Flickable {
        id: scroller

        parent: root.slot
        anchors.fill: parent
        readonly property int padding: root.desktop ? 32 : 8

        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 2 * scroller.padding)
        clip: true

        Column {
            id: column

            x: scroller.padding
            y: Math.max(scroller.padding, (scroller.height - implicitHeight) / 2)
            width: scroller.width - 2 * scroller.padding
            topPadding: root.desktop ? 0 : 20
            spacing: 30

            CenterTitleAtom {
                width: parent.width
                text: (TranslationProvider.revision, TranslationProvider.text("LOGIN.BUTTON"))
                font.family: Theme.displayFontFamily
                font.pixelSize: 30
            }

            OrganismLoginForm {
                width: parent.width
            }

            FadingLink {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "loginForgotPassword"
                delayMs: 350
                text: (TranslationProvider.revision, TranslationProvider.text("LOGIN.FORGOT_PASSWORD"))
                onActivated: Router.pushNamed("recover-password", {}, {}, null)
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 5

                FadingLink {
                    delayMs: 400
                    link: false
                    text: (TranslationProvider.revision, TranslationProvider.text("LOGIN.SUBTITLE"))
                }

                FadingLink {
                    objectName: "loginRegister"
                    delayMs: 450
                    text: (TranslationProvider.revision, TranslationProvider.text("LOGIN.SUB_REGISTER"))
                    onActivated: Router.goNamed("register", {}, {}, null)
                }
            }
        }
    }
}
