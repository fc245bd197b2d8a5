import QtQuick
import QtQuick.Controls
import Quorvane.Account
import Quorvane.Components

// Step two of sign-up: the platform picker over the new account's platforms,
// scrolling above the button that creates the account, which always shows.
Item {
    id: root

    required property RegisterController controller
    property int padding: 0

    signal backRequested

    objectName: "selectPlatform"

    Flickable {
        id: picker

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: signUp.top
        anchors.bottomMargin: Theme.spacingMedium
        contentWidth: width
        contentHeight: pickerColumn.implicitHeight + root.padding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: pickerColumn

            x: root.padding
            y: root.padding
            width: picker.width - 2 * root.padding
            spacing: 12

            ToolButton {
                objectName: "registerStepBack"
                Accessible.name: (TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK"))
                text: "arrow_back"
                font.family: Theme.iconFontFamily
                font.pixelSize: 24
                font.capitalization: Font.MixedCase
                onClicked: root.backRequested()
            }

            PlatformsView {
                width: parent.width
                selection: root.controller.platforms
            }
        }
    }

    MoleculeFormButton {
        id: signUp

        objectName: "registerSignUp"
        x: root.padding
        width: parent.width - 2 * root.padding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(root.padding, 15)
        fadeIn: false
        label: (TranslationProvider.revision, TranslationProvider.text("REGISTER.TITLE"))
        loading: root.controller.signingUp
        pressAction: () => root.controller.signUp()
    }
}
