import QtQuick
import Quorvane.Account
import Quorvane.Components
import Quorvane.Services

// The sign-in form: user name or e-mail (spaces removed as typed; filled in
// after a password reset) and password; the controller sends it and decides
// what follows.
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

    PageRoute {
        id: route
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
        initialValue: controller.suggestedUsername(route.extra)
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
