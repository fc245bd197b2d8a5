import QtQuick
import Quorvane.Account
import Quorvane.Components
import Quorvane.Services

// Step one of sign-up: name, user name, e-mail and password, checked with the
// service on "Next". Any edit clears the verified step.
Column {
    id: root

    required property RegisterController controller

    function submit() {
        if (root.controller.verifying)
            return;
        root.forceActiveFocus();
        if (!form.validate()) {
            root.controller.clearStepOne();
            return;
        }
        root.controller.verify(name.value, username.value, email.value, password.value);
    }

    objectName: "registerForm"
    spacing: 16

    Form {
        id: form
    }

    CenterTitleAtom {
        width: parent.width
        text: (TranslationProvider.revision, TranslationProvider.text("REGISTER.TITLE"))
        font.family: Theme.displayFontFamily
        font.pixelSize: 30
        bottomPadding: 24
    }

    MoleculeTextField {
        id: name

        width: parent.width
        form: form
        fieldName: "name"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.NAME"))
        validator: value => FormValidators.text(value, 1, 20)
        onEdited: root.controller.clearStepOne()
    }

    MoleculeTextField {
        id: username

        width: parent.width
        form: form
        fieldName: "username"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.USERNAME"))
        validator: value => FormValidators.userName(value, 20)
        onEdited: root.controller.clearStepOne()
    }

    MoleculeTextField {
        id: email

        width: parent.width
        form: form
        fieldName: "email"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.EMAIL"))
        inputMethodHints: Qt.ImhEmailCharactersOnly
        validator: value => FormValidators.requiredEmail(value)
        onEdited: root.controller.clearStepOne()
    }

    MoleculeTextField {
        id: password

        width: parent.width
        form: form
        fieldName: "password"
        label: (TranslationProvider.revision, TranslationProvider.text("FORM.INPUT.PASSWORD"))
        password: true
        validator: value => FormValidators.password(value, 6)
        onEdited: root.controller.clearStepOne()
        onSubmitted: root.submit()
    }

    MoleculeFormButton {
        objectName: "registerNext"
        width: parent.width
        label: (TranslationProvider.revision, TranslationProvider.text("REGISTER.NEXT"))
        loading: root.controller.verifying
        pressAction: root.submit
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 5
        topPadding: 4

        FadingLink {
            delayMs: 400
            link: false
            text: (TranslationProvider.revision, TranslationProvider.text("REGISTER.SUBTITLE"))
        }

        FadingLink {
            objectName: "registerLogin"
            delayMs: 450
            text: (TranslationProvider.revision, TranslationProvider.text("REGISTER.SUB_LOGIN"))
            onActivated: Router.pushNamed("login", {}, {}, null)
        }
    }
}
