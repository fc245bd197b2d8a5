import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The centred card of the sign-in and registration pages. From the window's size
// W x H: at most clamp(0.8 W, 900, 1400) wide, between 650 and clamp(0.9 H, 650,
// 900) high, in an outer box at least H - 100 high. Where the area given is lower
// than the card (a laptop's or a scaled screen), the area scrolls over the whole
// card.
Flickable {
    id: root

    property real windowWidth: Window.width
    property real windowHeight: Window.height
    default property alias content: card.data
    readonly property real cardMaxWidth: Math.min(1400, Math.max(900, 0.8 * root.windowWidth))
    readonly property real cardMaxHeight: Math.min(900, Math.max(650, 0.9 * root.windowHeight))
    readonly property real cardMinHeight: 650
    readonly property real outerMinHeight: root.windowHeight - 100

    implicitWidth: root.cardMaxWidth
    implicitHeight: Math.max(root.outerMinHeight, card.height)
    contentWidth: width
    contentHeight: card.height > root.height ? card.height + 2 * Theme.spacing : root.height
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    clip: true
    ScrollBar.vertical: NamedScrollBar {
        objectName: "authCardScrollBar"
        nameKey: "A11Y.SCROLL_FORM"
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    Rectangle {
        id: shadow

        anchors.fill: card
        anchors.topMargin: 8
        radius: card.radius
        color: Theme.black50
    }

    Rectangle {
        id: card

        objectName: "authCard"
        anchors.centerIn: parent
        width: Math.min(root.width, root.cardMaxWidth)
        height: Math.max(root.cardMinHeight, Math.min(root.height, root.cardMaxHeight))
        radius: 24
        color: Theme.authCard
        border.width: 1
        border.color: Theme.white8
        clip: true
    }
}
