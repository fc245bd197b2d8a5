import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// One side-menu entry. Active while the current route pattern begins with
// `route`: backed by a horizontal glow. A press pushes `route` unless it is the
// current route pattern. Tab reaches it and Return or Space presses it.
ItemDelegate {
    id: root

    property string iconName
    property color iconColor: Theme.white
    property string label
    property string route
    property bool expanded: false
    // The unread badge over the icon ("" for none).
    property string badge
    readonly property bool active: ScaffoldRules.startsWithPattern(Router.routePattern, root.route)

    // The active entry's backing, outside the deferred background.
    readonly property Gradient glow: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0
            color: Theme.withAlpha(Theme.activeGlow, 0)
        }
        GradientStop {
            position: 1 / 6
            color: Theme.withAlpha(Theme.activeGlow, 0.5)
        }
        GradientStop {
            position: 2 / 6
            color: Theme.withAlpha(Theme.activeGlow, 0.7)
        }
        GradientStop {
            position: 3 / 6
            color: Theme.withAlpha(Theme.activeGlow, 1)
        }
        GradientStop {
            position: 4 / 6
            color: Theme.withAlpha(Theme.activeGlow, 0.7)
        }
        GradientStop {
            position: 5 / 6
            color: Theme.withAlpha(Theme.activeGlow, 0.5)
        }
        GradientStop {
            position: 1
            color: Theme.withAlpha(Theme.activeGlow, 0)
        }
    }

    width: parent ? parent.width : 80
    height: 52
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: root.badge === "" ? root.label : (TranslationProvider.revision, TranslationProvider.text("A11Y.WITH_NEW", {
            "label": root.label,
            "count": root.badge
        }))
    onClicked: {
        if (ScaffoldRules.changesRoute(Router.routePattern, root.route))
            Router.push(root.route, null);
    }

    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.withAlpha(Theme.pink, 0.25) : Theme.transparent
        gradient: root.active ? root.glow : null
    }

    contentItem: Row {
        leftPadding: (Theme.sideMenuWidth - Theme.menuIconBox) / 2 - root.leftPadding
        spacing: Theme.spacing
        clip: true

        Item {
            objectName: root.objectName + "Icon"
            width: Theme.menuIconBox
            height: Theme.menuIconBox
            anchors.verticalCenter: parent.verticalCenter

            AtomIcon {
                anchors.centerIn: parent
                name: root.iconName
                size: 32
                color: root.iconColor
            }

            Label {
                objectName: "menuBadge"
                visible: root.badge !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: root.badge
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontBody
                font.bold: true
            }
        }

        Label {
            visible: root.expanded
            text: root.label
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontMenu
            elide: Text.ElideRight
            width: root.width - Theme.sideMenuWidth - Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        radius: height / 2
        outset: 0
    }
}
