import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// The profile form: name, user name, e-mail and who may invite the user. The
// fields start from the loaded profile and validate as the user types.
Rectangle {
    id: root

    required property ProfileEditor editor

    implicitHeight: fields.implicitHeight + 32
    radius: 24
    color: Theme.withAlpha(Theme.black, 0.26)

    function submit() {
        if (root.editor.busy || !form.validate())
            return;
        root.editor.submit(form.value("name"), form.value("username"), form.value("email"), form.value("availability"));
    }

    Form {
        id: form
    }

    // The fields are built before the profile arrives: they start again from
    // the loaded values once it has.
    Connections {
        target: root.editor

        function onStatusChanged() {
            form.reset();
        }
    }

    Column {
        id: fields

        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Label {
            objectName: "profileFormHeading"
            text: (TranslationProvider.revision, TranslationProvider.text("PROFILE.TITLE"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 24
            font.bold: true
            bottomPadding: 8
        }

        MoleculeTextField {
            width: fields.width
            form: form
            fieldName: "name"
            label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.NAME"))
            initialValue: root.editor.name
            validator: value => FormValidators.text(value, 1, 20)
        }

        MoleculeTextField {
            width: fields.width
            form: form
            fieldName: "username"
            label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.USERNAME"))
            initialValue: root.editor.username
            validator: value => FormValidators.userName(value, 0)
        }

        MoleculeTextField {
            width: fields.width
            form: form
            fieldName: "email"
            label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.EMAIL"))
            initialValue: root.editor.email
            inputMethodHints: Qt.ImhEmailCharactersOnly
            validator: value => FormValidators.requiredEmail(value)
            onSubmitted: root.submit()
        }

        MoleculeDropdownFormField {
            width: fields.width
            form: form
            fieldName: "availability"
            label: (TranslationProvider.revision, TranslationProvider.text("PROFILE.USER_PAGE.INVITATIONS.TITLE"))
            prefixIcon: "group"
            entries: (TranslationProvider.revision, [
                    {
                        value: 0,
                        text: TranslationProvider.text("PROFILE.USER_PAGE.INVITATIONS.EVERYONE"),
                        icon: "check_circle"
                    },
                    {
                        value: 1,
                        text: TranslationProvider.text("PROFILE.USER_PAGE.INVITATIONS.PARTNERS"),
                        icon: "group"
                    },
                    {
                        value: 2,
                        text: TranslationProvider.text("PROFILE.USER_PAGE.INVITATIONS.NO"),
                        icon: "do_not_disturb"
                    }
                ])
            initialValue: root.editor.availability
        }

        Item {
            width: 1
            height: 8
        }

        MoleculeFormButton {
            objectName: "profileSubmit"
            width: fields.width
            label: (TranslationProvider.revision, TranslationProvider.text("UPDATE.BUTTON"))
            loading: root.editor.busy
            pressAction: () => root.submit()
        }
    }
}
