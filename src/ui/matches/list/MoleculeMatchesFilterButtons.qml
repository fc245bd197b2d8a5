pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The match list's filter: all, created and joined as one single-choice segmented
// control; the selected segment filled lilac with black text.
Row {
    id: root

    property int selectedType: 0
    readonly property var keys: ["MATCHES.ALL", "MATCHES.CREATED", "MATCHES.JOINED"]

    signal chosen(int type)

    spacing: 0

    Repeater {
        model: 3

        delegate: Rectangle {
            id: segment

            required property int index
            readonly property bool selected: root.selectedType === segment.index

            objectName: "matchesFilter" + segment.index
            width: Math.max(90, label.implicitWidth + 2 * Theme.spacingMedium)
            height: 40
            color: segment.selected ? Theme.lilac : Theme.transparent
            border.width: 1
            border.color: Theme.white30
            radius: 0
            activeFocusOnTab: true
            Accessible.role: Accessible.RadioButton
            Accessible.name: label.text
            Accessible.checked: segment.selected
            Accessible.onPressAction: root.chosen(segment.index)
            Keys.onReturnPressed: root.chosen(segment.index)
            Keys.onEnterPressed: root.chosen(segment.index)
            Keys.onSpacePressed: root.chosen(segment.index)

            Label {
                id: label

                anchors.centerIn: parent
                text: (TranslationProvider.revision, TranslationProvider.text(root.keys[segment.index]))
                textFormat: Text.PlainText
                color: segment.selected ? Theme.black : Theme.lightGrey
                font.pixelSize: Theme.fontBody
                font.bold: segment.selected
            }

            TapHandler {
                onTapped: root.chosen(segment.index)
            }

            FocusRing {
                radius: 0
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
