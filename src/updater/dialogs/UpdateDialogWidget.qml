pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Updater

// The update dialog: follows every state of the controller while open and
// offers the actions of each.
Popup {
    id: root

    property alias controller: dialogModel.controller

    objectName: "updateDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(560, (parent ? parent.width : 560) - 2 * Theme.spacingHuge)
    padding: Theme.spacingLarge
    closePolicy: dialogModel.canDismiss ? Popup.CloseOnPressOutside | Popup.CloseOnEscape : Popup.NoAutoClose

    UpdateDialogModel {
        id: dialogModel
        onActionRefused: text => Toasts.show(Toasts.Error, text, 4000, false)
    }

    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }

    background: Rectangle {
        color: Theme.popupPanel
        radius: 12
        border.width: 1
        border.color: Theme.white10
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacingMedium
        LayoutMirroring.enabled: dialogModel.rightToLeft
        LayoutMirroring.childrenInherit: true

        Label {
            objectName: "updateDialogTitle"
            Layout.fillWidth: true
            text: dialogModel.title
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontName
            font.bold: true
            wrapMode: Text.Wrap
        }

        Label {
            objectName: "updateDialogContent"
            Layout.fillWidth: true
            text: dialogModel.content
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.fillWidth: true
            layoutDirection: dialogModel.rightToLeft ? Qt.LeftToRight : Qt.RightToLeft
            spacing: Theme.spacingSmall

            Repeater {
                model: dialogModel.actions.slice().reverse()

                UpdateActionButton {
                    required property var modelData

                    objectName: "updateAction_" + modelData.key
                    text: modelData.label
                    iconName: modelData.icon
                    enabled: modelData.enabled
                    showsProgress: modelData.key === "progress"
                    progress: dialogModel.progress
                    onClicked: root.act(modelData.key)
                }
            }
        }
    }

    function act(key) {
        if (key === "restart") {
            warning.show(dialogModel.restartWarning());
        } else if (key === "viewReport") {
            report.reportText = dialogModel.problemReportText;
            report.open();
        } else if (key === "close") {
            root.close();
        } else {
            dialogModel.trigger(key);
        }
    }

    // A refusal (say, too little room for the install) replaces the question.
    Connections {
        target: dialogModel

        function onChanged() {
            if (dialogModel.failed)
                warning.close();
        }
    }

    UpdateRestartWarning {
        id: warning

        onConfirmed: dialogModel.confirmRestart()
        onCancelled: mandatory => {
            if (mandatory)
                root.close();
        }
    }

    UpdateProblemReportDialog {
        id: report

        texts: dialogModel.reportTexts
        onRetryRequested: dialogModel.trigger("checkAgain")
    }
}
