import QtQuick
import QtQuick.Controls
import Quorvane.Account
import Quorvane.Components
import Quorvane.Services

// The page of one password-reset token (the route's "token" parameter): whose password
// is reset and the new-password form, or the failure and the way home.
Flickable {
    id: root

    objectName: "recoverPasswordTokenPage"
    contentWidth: width
    contentHeight: Math.max(height, content.implicitHeight + 16)
    clip: true

    readonly property alias controller: controller

    PageRoute {
        id: route
    }

    RecoverPasswordTokenController {
        id: controller

        routeParameters: route.pathParameters
    }

    BusyIndicator {
        objectName: "recoverPasswordTokenLoading"
        anchors.centerIn: parent
        visible: controller.state === RecoverPasswordTokenController.Loading
        running: visible
    }

    Column {
        objectName: "recoverPasswordTokenFailure"
        visible: controller.state === RecoverPasswordTokenController.Failed
        width: root.width - 16
        x: 8
        y: Math.max(0, (root.height / 2 - implicitHeight) / 2)
        spacing: 8

        AtomStyledText {
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("RECOVER_PASSWORD.ERROR_GETTING_INFO"))
            font.pixelSize: Theme.fontPageTitle
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }

        AtomStyledText {
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("RECOVER_PASSWORD.HOME_PAGE_REDIRECTING"))
            color: Theme.grey
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Column {
        id: content

        visible: controller.state === RecoverPasswordTokenController.Ready
        width: Math.min(root.width - 16, 600)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        spacing: 15

        Image {
            objectName: "recoveringPasswordPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            source: controller.userImage !== "" ? Images.netRound(controller.userImage) : ""
            fillMode: Image.PreserveAspectCrop
            visible: status === Image.Ready
        }

        AtomStyledText {
            objectName: "recoveringPasswordFor"
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.RECOVERING_PASSWORD_FOR", {
                name: controller.userName
            }))
            font.pixelSize: Theme.fontPageTitle
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }

        OrganismRecoverPasswordTokenForm {
            width: parent.width
            controller: root.controller
        }
    }
}
