import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The owner's edit tab: title, date and description of the match with the
// fixed "Update" button (inactive unless the match was waiting when the dialog
// opened), and the cancel button below unless the match is cancelled.
Item {
    id: root

    required property MatchRoomController room
    property bool editable: false
    property string dateFailure

    signal closeRequested

    objectName: "matchEditForm"

    function submit() {
        root.dateFailure = editor.dateError(dateField.text);
        const valid = fields.validate();
        if (!valid || root.dateFailure !== "")
            return;
        editor.submit(titleField.value, descriptionField.value, dateField.text);
    }

    MatchEditForm {
        id: editor

        matchId: root.room.matchId
        onUpdated: root.closeRequested()
    }

    Form {
        id: fields
    }

    DateTimePicker {
        id: picker

        rangeDays: 365
        onDateChosen: text => {
            dateField.text = text;
            root.dateFailure = "";
        }
        onDismissed: dateField.text = ""
    }

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: cancelButton.visible ? cancelButton.height + 12 : 0
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            width: parent.width
            spacing: 16
            enabled: root.editable

            Label {
                text: TranslationProvider.revision, TranslationProvider.text("MATCH.EDIT_MATCH")
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontHeader
                font.weight: Font.Bold
            }

            MoleculeTextField {
                id: titleField

                objectName: "editTitleField"
                width: parent.width
                form: fields
                fieldName: "title"
                label: TranslationProvider.revision, TranslationProvider.text("MATCH.NAME_FIELD")
                initialValue: root.room.title
                appearanceDelayMs: 0
                validator: value => editor.titleError(value)
                onSubmitted: dateField.forceActiveFocus()
            }

            Column {
                width: parent.width
                spacing: 4

                SimpleCustomInput {
                    id: dateField

                    objectName: "editDateField"
                    width: parent.width
                    hint: TranslationProvider.revision, TranslationProvider.text("MATCH.DATE_FIELD")
                    prefixIcon: "calendar_today"
                    text: root.room.dateText
                    tapAction: root.editable ? () => picker.openFromNow() : null
                    onTextEdited: root.dateFailure = ""
                }

                Label {
                    objectName: "editDateError"
                    visible: root.dateFailure !== ""
                    x: Theme.spacingLarge
                    text: root.dateFailure
                    textFormat: Text.PlainText
                    color: Theme.red
                    font.pixelSize: Theme.fontSmall
                }
            }

            MoleculeTextField {
                id: descriptionField

                objectName: "editDescriptionField"
                width: parent.width
                form: fields
                fieldName: "description"
                label: TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.DESCRIPTION")
                initialValue: root.room.description
                appearanceDelayMs: 0
                validator: value => editor.descriptionError(value)
                onSubmitted: root.submit()
            }

            MoleculeFormButton {
                objectName: "editUpdateButton"
                width: parent.width
                label: "Update"
                fadeIn: false
                loading: editor.loading
                pressAction: root.editable ? () => root.submit() : null
            }
        }
    }

    MatchDialogCancelButton {
        id: cancelButton

        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.room.status !== 3
        room: root.room
        onDone: root.closeRequested()
    }
}
