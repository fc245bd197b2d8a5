pragma ComponentBehavior: Bound

import QtQuick
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// The four cards of the hub, two to a row, each pushing its sub-page.
Column {
    id: root

    readonly property int cardGap: 20
    // The media card's texts are fixed English texts.
    readonly property var items: (TranslationProvider.revision, [
            {
                name: "profile",
                icon: "person_outline",
                title: TranslationProvider.text("PROFILE.YOU"),
                subtitle: TranslationProvider.text("PROFILE.YOU_SUBTITLE"),
                route: "/settings/edit-profile",
                accent: Theme.settingsBlue
            },
            {
                name: "platforms",
                icon: "sports_esports",
                title: TranslationProvider.text("PROFILE.PLATFORMS"),
                subtitle: TranslationProvider.text("PROFILE.PLATFORMS_SUBTITLE"),
                route: "/settings/platforms",
                accent: Theme.nintendoRed
            },
            {
                name: "media",
                icon: "mic_none",
                title: "Media Settings",
                subtitle: "Configure camera and microphone",
                route: "/settings/media",
                accent: Theme.green
            },
            {
                name: "feedback",
                icon: "feedback",
                title: TranslationProvider.text("REPORTS.FEEDBACK"),
                subtitle: TranslationProvider.text("REPORTS.FEEDBACK_SUBTITLE"),
                route: "/settings/reports",
                accent: Theme.settingsBlue
            }
        ])

    spacing: 0

    AtomPageHeader {
        width: root.width
        icon: "settings"
        title: (TranslationProvider.revision, TranslationProvider.text("HEADER.SETTINGS"))
        accentColor: Theme.settingsBlue
    }

    Item {
        width: 1
        height: 36
    }

    Flow {
        id: cards

        width: root.width
        spacing: root.cardGap

        Repeater {
            model: root.items

            delegate: SettingCard {
                required property var modelData

                objectName: "settingCard_" + modelData.name
                width: (cards.width - root.cardGap) / 2
                icon: modelData.icon
                title: modelData.title
                subtitle: modelData.subtitle
                accent: modelData.accent
                onClicked: Router.push(modelData.route)
            }
        }
    }
}
