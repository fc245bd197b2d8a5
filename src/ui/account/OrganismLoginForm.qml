import QtQuick
import Quorvane.Account
import Quorvane.Components

// The sign-in form: user name or e-mail (spaces removed as typed) and password;
// the controller sends it and decides what follows.
Column {
    id: root

    objectName: "loginForm"
    spacing: 15

    function submit() {
        if (controller.busy)
            return;
        if (form.validate())
            controller.submit(username.value, password.value);
    }

    LoginController {
        id: controller
    }

    Form {
        id: form
    }

    MoleculeTextField {
        id: username

        width: parent.width
        form: form
        fieldName: "username"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.USERNAME_EMAIL"))
        prefixIcon: "person"
        validator: value => FormValidators.required(value)
        onEdited: text => {
            const stripped = controller.withoutSpaces(text);
            if (stripped !== text)
                username.text = stripped;
        }
        onSubmitted: password.input.forceActiveFocus()
    }

    MoleculeTextField {
        id: password

        width: parent.width
        form: form
        fieldName: "password"
        label: (TranslationProvider.revision, TranslationProvider.text("REGISTER.PASSWORD"))
        password: true
        prefixIcon: "lock"
        validator: value => FormValidators.password(value, 0)
        onSubmitted: root.submit()
    }

    MoleculeFormButton {
        objectName: "loginSubmit"
        width: parent.width
        label: (TranslationProvider.revision, TranslationProvider.text("HEADER.LOGIN"))
        loading: controller.busy
        pressAction: root.submit
    }
}
