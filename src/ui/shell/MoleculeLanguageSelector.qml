pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The language menu: a language button whose menu offers "Español" and "English".
ToolButton {
    id: root

    // Built with the first click: the window's first frame does without it.
    property Menu menu: null

    objectName: "languageSelector"
    text: "language"
    font.family: Theme.iconFontFamily
    // Material buttons write their text in capitals, which breaks the icon ligature.
    font.capitalization: Font.MixedCase
    font.pixelSize: 26
    opacity: root.visualFocus ? 1 : 0.7
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: (TranslationProvider.revision, TranslationProvider.text("GENERAL.CHANGE_LANGUAGE"))
    ToolTip.visible: hovered
    ToolTip.text: (TranslationProvider.revision, TranslationProvider.text("GENERAL.CHANGE_LANGUAGE"))
    onClicked: {
        if (!root.menu)
            root.menu = menuComponent.createObject(root) as Menu;
        root.menu.open();
    }

    FocusRing {
        radius: width / 2
        outset: 0
    }

    Component {
        id: menuComponent

        Menu {
            id: menu

            objectName: "languageMenu"
            y: root.height
            background: Rectangle {
                implicitWidth: 160
                color: Theme.languageMenu
                radius: 8
            }

            MenuItem {
                objectName: "languageEs"
                text: "Español"
                Accessible.name: text
                onTriggered: LocaleChooser.setLocale("es")
            }
            MenuItem {
                objectName: "languageEn"
                text: "English"
                Accessible.name: text
                onTriggered: LocaleChooser.setLocale("en")
            }

            PopupAccessibleName {
                popup: menu
                name: (TranslationProvider.revision, TranslationProvider.text("GENERAL.CHANGE_LANGUAGE"))
            }
        }
    }
}
