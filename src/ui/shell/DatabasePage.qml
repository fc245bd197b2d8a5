pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Services
import Quorvane.Shell

// The developer's view of the local cache: each table with its row count. Read only.
Item {
    id: root

    objectName: "databasePage"

    CacheTableCounts {
        id: counts
    }

    Component.onCompleted: counts.refresh()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pagePadding
        spacing: Theme.spacingMedium

        RowLayout {
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: TranslationProvider.revision, TranslationProvider.text("DEV.TITLE")
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontPageTitle
                font.bold: true
            }

            Button {
                objectName: "databaseRefreshButton"
                enabled: !counts.loading
                text: TranslationProvider.revision, TranslationProvider.text("DEV.REFRESH")
                onClicked: counts.refresh()
            }
        }

        Label {
            Layout.fillWidth: true
            visible: counts.failure !== ""
            text: counts.failure
            textFormat: Text.PlainText
            color: Theme.redAccent
            wrapMode: Text.Wrap
        }

        ListView {
            objectName: "databaseTables"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: counts.tables

            delegate: RowLayout {
                id: tableRow

                required property var modelData

                width: ListView.view.width
                height: 36

                Label {
                    Layout.fillWidth: true
                    text: tableRow.modelData.name
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFontFamily
                }

                Label {
                    objectName: "databaseRows_" + tableRow.modelData.name
                    text: tableRow.modelData.rows
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFontFamily
                }
            }
        }
    }
}
