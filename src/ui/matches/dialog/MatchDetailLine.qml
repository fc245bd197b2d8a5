import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One line of the match details: an icon and its text; an expandable line
// offers "UTILS.SHOW_MORE" / "UTILS.SHOW_LESS" when its text is cut.
Row {
    id: root

    property string icon
    property string text
    property bool bold: false
    property int maximumLineCount: 1000
    property bool expandable: false
    property bool expanded: false

    signal toggled

    spacing: 12

    AtomIcon {
        name: root.icon
        size: 20
        color: Theme.white70
    }

    Column {
        width: root.width - 32
        spacing: 4

        Label {
            id: label

            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            color: Theme.white
            font.bold: root.bold
            wrapMode: Text.Wrap
            maximumLineCount: root.maximumLineCount
            elide: Text.ElideRight
        }

        Label {
            visible: root.expandable && (label.truncated || root.expanded)
            text: TranslationProvider.revision, TranslationProvider.text(root.expanded ? "UTILS.SHOW_LESS" : "UTILS.SHOW_MORE")
            textFormat: Text.PlainText
            color: Theme.blueAccent
            font.pixelSize: Theme.fontSmall

            TapHandler {
                onTapped: root.toggled()
            }
        }
    }
}
