import QtQuick
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// The problem-report form (three parts of the width) beside the tips (two).
Row {
    id: root

    readonly property real formWidth: (root.width - 40) * 3 / 5

    spacing: 40

    function submitReport() {
        if (report.sending || !form.validate())
            return;
        report.submit(form.value("type"), form.value("description"));
    }

    BugReportForm {
        id: report

        onSent: Router.pop()
    }

    Form {
        id: form
    }

    Column {
        width: root.formWidth
        spacing: 0

        MoleculeDropdownFormField {
            width: parent.width
            form: form
            fieldName: "type"
            label: (TranslationProvider.revision, TranslationProvider.text("REPORTS.SELECT_TYPE"))
            prefixIcon: "bug_report"
            entries: (TranslationProvider.revision, [
                    {
                        value: 0,
                        text: TranslationProvider.text("REPORTS.APP_BUG")
                    },
                    {
                        value: 1,
                        text: TranslationProvider.text("REPORTS.OTHER")
                    }
                ])
            initialValue: 0
        }

        Item {
            width: 1
            height: 20
        }

        MoleculeTextField {
            width: parent.width
            form: form
            fieldName: "description"
            label: (TranslationProvider.revision, TranslationProvider.text("UTILS.DESCRIPTION"))
            prefixIcon: "notes"
            inputMethodHints: Qt.ImhMultiLine
            validator: value => FormValidators.text(value, 10, 0)
            onSubmitted: root.submitReport()
        }

        Item {
            width: 1
            height: 20
        }

        AtomImageUploadZone {
            objectName: "reportImageZone"
            width: parent.width
            height: 200
            imagePath: report.imagePath
            hint: "PNG, JPG, GIF"
            tapAction: () => picker.pick()
        }

        Item {
            width: 1
            height: 24
        }

        MoleculeFormButton {
            objectName: "reportSubmit"
            width: parent.width
            label: (TranslationProvider.revision, TranslationProvider.text("REPORTS.SUBMIT"))
            loading: report.sending
            pressAction: () => root.submitReport()
        }
    }

    MoleculeReportTips {
        width: root.width - root.formWidth - root.spacing
        title: (TranslationProvider.revision, TranslationProvider.text("REPORTS.TIPS_TITLE"))
        tips: (TranslationProvider.revision, [TranslationProvider.text("REPORTS.TIP_1"), TranslationProvider.text("REPORTS.TIP_2"), TranslationProvider.text("REPORTS.TIP_3"), TranslationProvider.text("REPORTS.TIP_4")])
        note: (TranslationProvider.revision, TranslationProvider.text("REPORTS.PRIVACY_NOTE"))
    }

    ImageFilePicker {
        id: picker

        dialogName: "reportImagePicker"
        onChosen: file => report.chooseImage(file)
    }
}
