import QtQuick
import Quorvane.Account
import Quorvane.Components

// The new-password form of a reset token.
Column {
    id: root

    required property RecoverPasswordTokenController controller

    function submit() {
        if (root.controller.busy)
            return;
        if (form.validate())
            root.controller.submit(password.value);
    }

    objectName: "recoverPasswordTokenForm"
    spacing: 15

    Form {
        id: form
    }

    MoleculeTextField {
        id: password

        width: parent.width
        form: form
        fieldName: "password"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.NEW_PASSWORD"))
        password: true
        prefixIcon: "lock"
        validator: value => FormValidators.password(value, 6)
        onSubmitted: root.submit()
    }

    MoleculeFormButton {
        objectName: "updatePasswordSubmit"
        width: parent.width
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.BUTTONS.UPDATE_PASSWORD"))
        loading: root.controller.busy
        pressAction: root.submit
    }
}
