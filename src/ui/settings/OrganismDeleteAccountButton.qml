import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// The red "delete account" button under the profile card and its dialog that
// asks for the password. Each opening starts with an empty password.
Item {
    id: root

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AccountDeletion {
        id: deletion

        onDeleted: dialog.close()
    }

    Button {
        id: button

        objectName: "deleteAccountButton"
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        text: (TranslationProvider.revision, TranslationProvider.text("PROFILE.USER_PAGE.DELETE_ACCOUNT"))
        palette.buttonText: Theme.redAccent
        contentItem: Label {
            text: button.text
            textFormat: Text.PlainText
            color: Theme.redAccent
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
        }
        onClicked: dialog.open()
    }

    Dialog {
        id: dialog

        objectName: "deleteAccountDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 40 : 420)
        modal: true
        focus: true
        // The dark theme's own dimmer is a light veil; the page goes darker instead.
        Overlay.modal: Rectangle {
            color: Theme.black54
        }
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: Theme.spacingLarge

        function confirm() {
            if (deletion.running || !form.validate())
                return;
            deletion.confirm(form.value("deletePassword") ?? "");
        }

        onAboutToShow: form.reset()

        background: Rectangle {
            color: Theme.authCard
            radius: 16
        }

        Form {
            id: form
        }

        header: Column {
            topPadding: Theme.spacingLarge
            spacing: Theme.spacingLarge

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80
                radius: 40
                clip: true
                color: Theme.lightGrey

                Image {
                    anchors.fill: parent
                    source: Images.netRound(UserBloc.image)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }

            Label {
                width: dialog.width
                horizontalAlignment: Text.AlignHCenter
                text: "@" + UserBloc.username
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: 20
            }
        }

        contentItem: Column {
            spacing: Theme.spacingLarge

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: (TranslationProvider.revision, TranslationProvider.text("ALERT.YOU_SURE"))
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontTitleSmall
            }

            MoleculeTextField {
                x: Theme.spacingLarge
                width: parent.width - 2 * Theme.spacingLarge
                form: form
                fieldName: "deletePassword"
                label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.PASSWORD"))
                password: true
                appearanceDelayMs: 0
                validator: value => FormValidators.required(value)
                onSubmitted: dialog.confirm()
            }
        }

        footer: Row {
            spacing: Theme.spacingMedium
            bottomPadding: Theme.spacingLarge
            leftPadding: (dialog.width - cancel.width - remove.width - spacing) / 2

            Button {
                id: cancel

                objectName: "deleteAccountCancel"
                flat: true
                text: (TranslationProvider.revision, TranslationProvider.text("ALERT.CANCEL"))
                onClicked: dialog.close()
            }

            Button {
                id: remove

                objectName: "deleteAccountConfirm"
                flat: true
                text: (TranslationProvider.revision, TranslationProvider.text("ALERT.DELETE_MY_ACCOUNT"))
                contentItem: Label {
                    text: remove.text
                    textFormat: Text.PlainText
                    font: remove.font
                    color: Theme.redAccent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: dialog.confirm()
            }
        }
    }
}
