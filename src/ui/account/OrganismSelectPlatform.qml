import QtQuick
import Quorvane.Account
import Quorvane.Components

// Step two of sign-up: the platform picker over the new account's platforms,
// then the button that creates the account.
Column {
    id: root

    required property RegisterController controller

    objectName: "selectPlatform"
    spacing: Theme.spacingLarge
    bottomPadding: 15

    PlatformsView {
        width: parent.width
        selection: root.controller.platforms
    }

    MoleculeFormButton {
        objectName: "registerSignUp"
        width: parent.width
        fadeIn: false
        label: (TranslationProvider.revision, TranslationProvider.text("REGISTER.TITLE"))
        loading: root.controller.signingUp
        pressAction: () => root.controller.signUp()
    }
}
