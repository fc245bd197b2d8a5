import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A yes-or-no question over the window: `accepted` only for the accept button;
// the other button and a click outside close it with no answer.
Popup {
    id: root

    property string title
    property string question
    property string rejectText: TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL")
    property string acceptText: TranslationProvider.revision, TranslationProvider.text("UTILS.ACCEPT")
    property url image

    signal accepted

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    width: Math.min(420, (parent ? parent.width : 420) - 40)
    padding: Theme.spacingLarge
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: 28
        color: Theme.popupPanel
        border.color: Theme.faintLine
    }

    Column {
        width: root.availableWidth
        spacing: 16

        Rectangle {
            visible: String(root.image) !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            radius: 50
            clip: true
            color: Theme.grey

            Image {
                anchors.fill: parent
                source: root.image
                fillMode: Image.PreserveAspectCrop
            }
        }

        Label {
            objectName: "confirmTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontTitleSmall
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }

        Label {
            visible: root.question !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.question
            textFormat: Text.PlainText
            color: Theme.white70
            wrapMode: Text.Wrap
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            Button {
                id: confirmReject

                objectName: "confirmReject"
                flat: true
                font.capitalization: Font.MixedCase
                text: root.rejectText
                contentItem: Label {
                    text: confirmReject.text
                    textFormat: Text.PlainText
                    font: confirmReject.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onClicked: root.close()
            }

            Button {
                id: confirmAccept

                objectName: "confirmAccept"
                flat: true
                font.capitalization: Font.MixedCase
                text: root.acceptText
                contentItem: Label {
                    text: confirmAccept.text
                    textFormat: Text.PlainText
                    font: confirmAccept.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onClicked: {
                    root.close();
                    root.accepted();
                }
            }
        }
    }
}
