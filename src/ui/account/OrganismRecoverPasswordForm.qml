import QtQuick
import Quorvane.Account
import Quorvane.Components

// The recovery request form: one e-mail field, checked when it loses the focus;
// a mailed link empties it.
Column {
    id: root

    function submit() {
        if (controller.busy)
            return;
        if (form.validate())
            controller.submit(email.value);
    }

    objectName: "recoverPasswordForm"
    spacing: 20

    ForgotPasswordController {
        id: controller

        onSent: form.reset()
    }

    Form {
        id: form
    }

    MoleculeTextField {
        id: email

        width: parent.width
        form: form
        fieldName: "email"
        label: (TranslationProvider.revision, TranslationProvider.text("REGISTER.EMAIL"))
        prefixIcon: "email"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        autovalidateMode: "focus"
        validator: value => FormValidators.email(value)
        onSubmitted: root.submit()
    }

    MoleculeFormButton {
        objectName: "recoverPasswordSubmit"
        width: parent.width
        label: (TranslationProvider.revision, TranslationProvider.text("RECOVER_PASSWORD.RECOVER_PASSWORD"))
        loading: controller.busy
        pressAction: root.submit
    }
}
