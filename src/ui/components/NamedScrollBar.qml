import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A scroll bar that a screen reader names by what it scrolls: the page unless
// `nameKey` (a key of the translation tables) says otherwise.
ScrollBar {
    id: root

    property string nameKey: "A11Y.SCROLL_PAGE"

    Accessible.name: (TranslationProvider.revision, TranslationProvider.text(root.nameKey))
}
