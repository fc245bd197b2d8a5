import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components
import Quorvane.Services

// Another user as the service shows them from the signed-in user's side: the
// header, the connection button as loaded, and the report button. The report
// being filled in belongs to the page: another page over this one closes its
// dialog, and Back opens it again as it was.
Item {
    id: root

    // The page's own path parameters, as a plain script object.
    readonly property var parameters: route.pathParameters
    // The loaded user as a plain script object.
    readonly property var shownUser: profile.user

    objectName: "userProfilePage"

    PageRoute {
        id: route
    }

    UserProfile {
        id: profile

        userId: root.parameters.id ?? ""
    }

    ReportUserForm {
        id: report

        userId: root.shownUser["_id"] ?? ""
        shown: root.visible
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: profile.phase === UserProfile.Loading
        running: visible
    }

    Label {
        objectName: "userProfileError"
        anchors.centerIn: parent
        visible: profile.phase === UserProfile.Failed
        text: (TranslationProvider.revision, TranslationProvider.text("ERRORS.LOCAL.LOADING_USER"))
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Flickable {
        anchors.fill: parent
        visible: profile.phase === UserProfile.Loaded
        contentHeight: content.height
        clip: true

        Column {
            id: content

            width: parent.width
            spacing: Theme.spacingMedium

            MoleculeProfileHeader {
                user: profile.user
            }

            MoleculeConnectionButton {
                anchors.horizontalCenter: parent.horizontalCenter
                user: profile.user
            }

            Button {
                id: reportButton

                objectName: "reportUserButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                contentItem: Row {
                    spacing: Theme.spacingSmall

                    AtomIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "flag"
                        size: 20
                        color: Theme.red
                    }

                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: (TranslationProvider.revision, TranslationProvider.text("REPORTS.REPORT_USER"))
                        textFormat: Text.PlainText
                        color: Theme.white
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: reportButton.down ? Theme.white10 : Theme.transparent
                }
                onClicked: report.begin()
            }
        }
    }

    // The dialog is built while a report is being filled in and the page
    // shows; what it shows lives in the page's form.
    Loader {
        id: reportDialog
    }

    Connections {
        target: reportDialog.item
        ignoreUnknownSignals: true

        function onClosed() {
            report.dialogClosed();
        }
    }

    Connections {
        target: report

        function onDialogShownChanged() {
            if (report.dialogShown)
                reportDialog.setSource("ReportUserDialog.qml", {
                        "user": root.shownUser,
                        "form": report
                    });
            else
                reportDialog.source = "";
        }
    }
}
