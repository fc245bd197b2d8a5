import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// Reports the shown user to the moderators: a type, a description of at most
// 100 characters and an image as evidence. A click outside closes it and sends
// nothing. The report itself is the page's `form`: the dialog shows what it
// holds, so a dialog built again for the same report shows what was chosen and
// typed. A send without an answer keeps the dialog as it is and says so above
// the button.
Popup {
    id: root

    // A SimpleUser map.
    required property var user
    required property ReportUserForm form

    objectName: "reportUserDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    width: Math.min(500, (parent ? parent.width : 500) - 40)
    height: Math.min(600, (parent ? parent.height : 600) - 40, content.implicitHeight + 2 * padding)
    padding: 20
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    function submit() {
        root.form.submit(typeField.value ?? -1, descriptionField.value);
    }

    Connections {
        target: root.form

        function onCloseRequested() {
            root.close();
        }
    }

    Form {
        id: fields
    }

    background: Rectangle {
        radius: 20
        color: Theme.black87Panel
        border.color: Theme.faintLine
    }

    Component.onCompleted: root.open()

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content

            width: parent.width
            spacing: 20

            Row {
                width: parent.width
                spacing: Theme.spacingSmall

                AtomIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "flag"
                    size: 24
                    color: Theme.red
                }

                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    text: (TranslationProvider.revision, TranslationProvider.text("REPORTS.REPORT_TO")) + " " + (root.user["name"] ?? "")
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight
                }
            }

            MoleculeDropdownFormField {
                id: typeField

                width: parent.width
                form: fields
                fieldName: "type"
                initialValue: root.form.chosenType
                appearanceDelayMs: 0
                prefixIcon: "report"
                label: (TranslationProvider.revision, TranslationProvider.text("REPORTS.SELECT_TYPE"))
                entries: (TranslationProvider.revision, [
                        {
                            value: 0,
                            text: TranslationProvider.text("REPORTS.SPAM")
                        },
                        {
                            value: 1,
                            text: TranslationProvider.text("REPORTS.CHILD_ABUSE")
                        }
                    ])
                errorText: root.form.typeError
                onActivated: value => root.form.checkType(value)
            }

            MoleculeTextField {
                id: descriptionField

                width: parent.width
                form: fields
                fieldName: "description"
                initialValue: root.form.description
                appearanceDelayMs: 0
                prefixIcon: "description"
                autovalidateMode: "none"
                label: (TranslationProvider.revision, TranslationProvider.text("UTILS.DESCRIPTION"))
                errorText: root.form.descriptionError
                onEdited: text => root.form.checkDescription(text)
                onSubmitted: root.submit()
            }

            Column {
                width: parent.width
                spacing: Theme.spacingTiny

                Rectangle {
                    width: parent.width
                    height: 56
                    radius: 12
                    color: Theme.transparent
                    border.width: 1
                    border.color: root.form.mediaError !== "" ? Theme.red : Theme.white30

                    AtomIcon {
                        id: imageIcon

                        anchors.left: parent.left
                        anchors.leftMargin: Theme.spacingMedium
                        anchors.verticalCenter: parent.verticalCenter
                        name: "image"
                        size: 22
                        color: Theme.white70
                    }

                    Column {
                        anchors.left: imageIcon.right
                        anchors.leftMargin: Theme.spacingMedium
                        anchors.right: pick.left
                        anchors.rightMargin: Theme.spacingSmall
                        anchors.verticalCenter: parent.verticalCenter

                        Label {
                            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.FILE"))
                            textFormat: Text.PlainText
                            color: Theme.white60
                            font.pixelSize: Theme.fontSmall
                        }

                        Label {
                            objectName: "reportMediaName"
                            width: parent.width
                            text: root.form.mediaName
                            textFormat: Text.PlainText
                            color: Theme.white
                            elide: Text.ElideMiddle
                        }
                    }

                    Button {
                        id: pick

                        objectName: "reportMediaPick"
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.spacingSmall
                        anchors.verticalCenter: parent.verticalCenter
                        flat: true
                        contentItem: Row {
                            spacing: Theme.spacingTiny

                            AtomIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "attach_file"
                                size: 18
                            }

                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: (TranslationProvider.revision, TranslationProvider.text("UTILS.SELECT_FILE"))
                                textFormat: Text.PlainText
                                color: Theme.white
                            }
                        }
                        onClicked: {
                            if (root.form.canChooseMedia())
                                chooser.openDialog();
                        }
                    }
                }

                Label {
                    objectName: "reportMediaError"
                    visible: root.form.mediaError !== ""
                    x: Theme.spacingLarge
                    width: parent.width - 2 * Theme.spacingLarge
                    text: root.form.mediaError
                    textFormat: Text.PlainText
                    color: Theme.red
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.Wrap
                }
            }

            Label {
                objectName: "reportSendError"
                visible: root.form.sendError !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.form.sendError
                textFormat: Text.PlainText
                color: Theme.red
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }

            MoleculeFormButton {
                objectName: "reportSubmit"
                width: parent.width
                fadeIn: false
                label: (TranslationProvider.revision, TranslationProvider.text("REPORTS.SUBMIT"))
                loading: root.form.sending
                pressAction: root.submit
            }
        }
    }

    // The form tells under its field when the file dialog cannot open.
    ImageFilePicker {
        id: chooser

        dialogName: "reportMediaChooser"
        onChosen: file => root.form.chooseMedia(file)
    }
}
