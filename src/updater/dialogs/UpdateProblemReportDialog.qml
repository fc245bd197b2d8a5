import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Updater

// A failed update's redacted report: read it, copy it, or check again. The
// report stays in English, for support; every other text is the client's.
Popup {
    id: root

    property string reportText: ""
    // "title", "intro", "details", "copy", "copied", "retry" and "close".
    property var texts: ({})
    property bool detailsShown: false
    readonly property int windowWidth: parent ? parent.width : 640
    readonly property int windowHeight: parent ? parent.height : 600
    readonly property int actionsWidth: UpdateReportLayout.actionsWidth(windowWidth)
    readonly property bool stacked: UpdateReportLayout.stacked(actionsWidth)
    readonly property int buttonWidth: UpdateReportLayout.buttonWidth(actionsWidth)

    signal retryRequested

    objectName: "updateProblemReport"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(640 + 2 * padding, windowWidth - Theme.spacingMedium)
    height: Math.min(implicitHeight, windowHeight - Theme.spacingMedium)
    padding: Theme.spacingLarge
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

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

    contentItem: Flickable {
        clip: true
        contentHeight: column.implicitHeight
        implicitHeight: column.implicitHeight
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            width: parent.width
            spacing: 0

            Label {
                objectName: "updateReportTitle"
                Layout.fillWidth: true
                text: root.texts.title ?? ""
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontName
                font.bold: true
            }

            Label {
                objectName: "updateReportIntro"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMedium
                text: root.texts.intro ?? ""
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }

            UpdateActionButton {
                objectName: "updateReportDetailsToggle"
                Layout.topMargin: 12
                text: root.texts.details ?? ""
                iconName: root.detailsShown ? "expand_less" : "expand_more"
                onClicked: root.detailsShown = !root.detailsShown
            }

            Rectangle {
                Layout.fillWidth: true
                visible: root.detailsShown
                implicitHeight: Math.min(reportArea.implicitHeight + 2, UpdateReportLayout.detailsMaxHeight(root.windowHeight))
                color: Theme.transparent
                border.width: 1
                border.color: Theme.white24

                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 1
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded

                    TextArea {
                        id: reportArea

                        objectName: "updateReportText"
                        readOnly: true
                        selectByMouse: true
                        text: root.reportText
                        textFormat: Text.PlainText
                        font.family: Theme.monospaceFontFamily
                        font.pixelSize: Theme.fontSmall
                        wrapMode: TextEdit.Wrap
                        color: Theme.white
                    }
                }
            }

            GridLayout {
                Layout.topMargin: Theme.spacingMedium
                Layout.alignment: Qt.AlignRight
                columns: root.stacked ? 1 : 2
                columnSpacing: 12
                rowSpacing: 12

                UpdateActionButton {
                    objectName: "updateReportCopy"
                    iconName: "content_copy"
                    Layout.preferredWidth: root.buttonWidth
                    Layout.minimumHeight: 40
                    text: root.texts.copy ?? ""
                    onClicked: {
                        UpdateReportLayout.copy(root.reportText);
                        Toasts.show(Toasts.Plain, root.texts.copied ?? "", 4000, false);
                    }
                }

                UpdateActionButton {
                    objectName: "updateReportRetry"
                    iconName: "refresh"
                    Layout.preferredWidth: root.buttonWidth
                    Layout.minimumHeight: 40
                    text: root.texts.retry ?? ""
                    onClicked: root.retryRequested()
                }

                Item {
                    visible: !root.stacked
                    Layout.preferredWidth: root.buttonWidth
                }

                UpdateActionButton {
                    objectName: "updateReportClose"
                    Layout.preferredWidth: root.buttonWidth
                    Layout.minimumHeight: 40
                    text: root.texts.close ?? ""
                    onClicked: root.close()
                }
            }
        }
    }
}
