import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A game's description in a panel, cut at 8 lines with an inline "show more";
// expanded, the whole text with "show less". A tap on the text or the link
// switches between the two (the link is part of the text).
Rectangle {
    id: root

    property string description
    property bool expanded: false

    implicitHeight: text.implicitHeight + 2 * Theme.spacingMedium
    radius: 12
    color: Theme.white2
    clip: true

    Behavior on implicitHeight {
        NumberAnimation {
            duration: 200
        }
    }

    DescriptionCut {
        id: cut

        text: root.description
        font: text.font
        width: text.width
        maxLines: 8
        moreLink: (TranslationProvider.revision, TranslationProvider.text("UTILS.SHOW_MORE"))
        lessLink: (TranslationProvider.revision, TranslationProvider.text("UTILS.SHOW_LESS"))
    }

    Label {
        id: text

        objectName: "gameDescription"
        x: Theme.spacingMedium
        y: Theme.spacingMedium
        width: parent.width - 2 * Theme.spacingMedium
        text: root.expanded ? cut.expandedHtml : cut.collapsedHtml
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        color: Theme.white70
        linkColor: Theme.cyanAccent
        font.pixelSize: 15
        lineHeight: 1.5

        TapHandler {
            enabled: cut.overflows
            onTapped: root.expanded = !root.expanded
        }
    }
}
