pragma Singleton

import QtQuick

// The one place for the client's colours, font sizes and spacing. Sizes given
// in points by the designs are logical pixels here (font.pixelSize).
QtObject {
    id: root

    // Surfaces
    readonly property color background: "#FF0A0019"
    readonly property color sideMenu: "#FF04000A"
    readonly property color authCard: "#FF140C24"
    readonly property color languageMenu: "#FF1A1A2E"
    readonly property color transparent: "transparent"

    // Meaningful accents
    readonly property color activeGlow: "#FFFF1F4B"
    readonly property color bellUnread: "#AEE91E62"
    readonly property color nintendoRed: "#FFED1C24"
    readonly property color successToast: "#FF32BC32"
    readonly property color errorToast: "#FFFF3A30"
    readonly property color borderedYellow: "#FFFFFF74"
    readonly property color loginYellow: "#FFFFFF7A"
    readonly property color settingsBlue: "#FF5B9BFF"
    readonly property color usernameLilac: "#FFD1A3FF"
    // The keyboard focus outline, clear against every surface of the window.
    readonly property color focusRing: "#FFFFD740"
    readonly property int focusRingWidth: 2

    // Material 500 shades and accents
    readonly property color blue: "#FF2196F3"
    readonly property color lightBlue: "#FF03A9F4"
    readonly property color red: "#FFF44336"
    readonly property color yellow: "#FFFFEB3B"
    readonly property color pink: "#FFE91E63"
    readonly property color green: "#FF4CAF50"
    readonly property color purple: "#FF9C27B0"
    readonly property color deepPurple: "#FF673AB7"
    readonly property color indigo: "#FF3F51B5"
    readonly property color grey: "#FF9E9E9E"
    readonly property color lightGrey: "#FFE0E0E0"
    readonly property color blueAccent: "#FF448AFF"
    readonly property color greenAccent: "#FF69F0AE"
    readonly property color redAccent: "#FFFF5252"
    readonly property color cyanAccent: "#FF18FFFF"
    readonly property color amberAccent: "#FFFFD740"
    readonly property color orangeAccent: "#FFFFAB40"
    readonly property color lightPurple: "#FFB388FF"
    readonly property color teal: "#FF009688"
    readonly property color olive: "#FF808000"
    readonly property color white: "#FFFFFFFF"
    readonly property color black: "#FF000000"
    readonly property color blueGrey: "#FF607D8B"
    readonly property color lightCyan: "#FF80DEEA"
    readonly property color lightGreen: "#FFA5D6A7"
    // The selected segment of the match list's filter.
    readonly property color lilac: "#FFD0BCFF"
    // The video room's page and its speaking border.
    readonly property color roomBackground: "#FF0F0F1A"
    readonly property color speakingBorder: "#FF1FD5F9"

    // Translucent whites and blacks the designs use
    readonly property color white70: withAlpha(white, 0.70)
    readonly property color white60: withAlpha(white, 0.60)
    readonly property color white54: withAlpha(white, 0.54)
    readonly property color white40: withAlpha(white, 0.40)
    readonly property color white38: withAlpha(white, 0.38)
    readonly property color white30: withAlpha(white, 0.30)
    readonly property color white24: withAlpha(white, 0.24)
    readonly property color white20: withAlpha(white, 0.20)
    readonly property color white10: withAlpha(white, 0.10)
    readonly property color white8: withAlpha(white, 0.08)
    readonly property color white2: withAlpha(white, 0.02)
    readonly property color dimmedWhite: white60
    readonly property color faintLine: white10
    readonly property color black87: withAlpha(black, 0.87)
    readonly property color black54: withAlpha(black, 0.54)
    readonly property color black50: withAlpha(black, 0.50)
    readonly property color black45: withAlpha(black, 0.45)
    readonly property color popupPanel: "#FF120A22"
    // 87 % black as it looks over the background, but opaque: what lies under a
    // popup's panel never shows through the content it holds.
    readonly property color black87Panel: Qt.tint(background, black87)
    // A panel over a background blur, which shows through it.
    readonly property color frostedPanel: withAlpha(popupPanel, 0.8)
    // The outline of a form field at rest.
    readonly property color fieldRest: white38

    // Font sizes (logical pixels)
    readonly property int fontSmall: 12
    readonly property int fontLabel: 13
    readonly property int fontBody: 14
    readonly property int fontMenu: 15
    readonly property int fontTitleSmall: 16
    readonly property int fontButton: 17
    readonly property int fontHeader: 18
    readonly property int fontName: 20
    readonly property int fontPageTitle: 26
    readonly property int fontWordmark: 42
    // Debian's fonts-bebas-neue and fonts-material-design-icons-iconfont, through fontconfig.
    readonly property string displayFontFamily: "Bebas Neue"
    readonly property string iconFontFamily: "Material Icons"
    readonly property string monospaceFontFamily: "monospace"

    // Spacing and sizes
    readonly property int spacingTiny: 4
    readonly property int spacingSmall: 8
    readonly property int spacing: 10
    readonly property int spacingMedium: 16
    readonly property int spacingLarge: 20
    readonly property int spacingHuge: 32
    readonly property int pagePadding: 16
    readonly property int guestPadding: 8
    readonly property int sideMenuWidth: 80
    readonly property int sideMenuExpandedWidth: 250
    readonly property int sideMenuLabelThreshold: 160
    readonly property int sideMenuAnimationMs: 200
    readonly property int topBarHeight: 70
    readonly property int menuIconBox: 40
    readonly property int formButtonHeight: 55
    readonly property int fadeMs: 300
    readonly property int formFieldDelayMs: 300
    readonly property int loadingButtonDelayMs: 400
    readonly property int errorToastMs: 4000

    function withAlpha(base, alpha) {
        return Qt.rgba(base.r, base.g, base.b, alpha);
    }
}
