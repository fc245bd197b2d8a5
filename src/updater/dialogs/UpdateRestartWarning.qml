import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.Components

// Asks before the application restarts into the update. Its texts and its
// mandatory flag are fixed when it opens.
Popup {
    id: root

    property var texts: ({})

    signal confirmed
    signal cancelled(bool mandatory)

    objectName: "updateRestartWarning"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(480, (parent ? parent.width : 480) - 2 * Theme.spacingHuge)
    padding: Theme.spacingLarge
    closePolicy: texts.mandatory ? Popup.NoAutoClose : Popup.CloseOnPressOutside | Popup.CloseOnEscape

    function show(fixedTexts) {
        texts = fixedTexts;
        open();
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

        Label {
            Layout.fillWidth: true
            text: root.texts.title ?? ""
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.bold: true
            wrapMode: Text.Wrap
        }

        Label {
            Layout.fillWidth: true
            text: root.texts.content ?? ""
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: Theme.spacingSmall

            UpdateActionButton {
                objectName: "updateRestartConfirm"
                text: root.texts.confirm ?? ""
                onClicked: root.confirmed()
            }

            UpdateActionButton {
                objectName: "updateRestartCancel"
                text: root.texts.cancel ?? ""
                onClicked: {
                    const mandatory = root.texts.mandatory === true;
                    root.close();
                    root.cancelled(mandatory);
                }
            }
        }
    }
}
