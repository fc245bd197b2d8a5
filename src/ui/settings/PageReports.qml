import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Settings

// The problem-report page: header, then the form beside the writing tips.
Flickable {
    id: root

    objectName: "reportsPage"
    contentWidth: width
    contentHeight: column.implicitHeight + 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    Column {
        id: column

        y: 8
        width: root.width
        spacing: 0

        AtomPageHeader {
            width: column.width
            icon: "feedback"
            title: (TranslationProvider.revision, TranslationProvider.text("REPORTS.FEEDBACK"))
            subtitle: (TranslationProvider.revision, TranslationProvider.text("REPORTS.FEEDBACK_SUBTITLE"))
            accentColor: Theme.blue
        }

        Item {
            width: 1
            height: 36
        }

        OrganismCreateReportForm {
            width: column.width
        }

        Item {
            width: 1
            height: 32
        }
    }
}
