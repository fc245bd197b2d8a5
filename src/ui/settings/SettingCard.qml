import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One card of the settings hub; the whole card is clickable and lights up in
// its accent colour while hovered.
Rectangle {
    id: root

    property string icon
    property string title
    property string subtitle
    property color accent: Theme.settingsBlue
    readonly property bool hovered: hover.hovered
    readonly property int animationMs: 180

    signal clicked

    implicitHeight: content.implicitHeight + 2 * 24
    radius: 18
    border.width: 1.2
    color: root.hovered ? Theme.withAlpha(root.accent, 0.07) : Theme.white2
    border.color: root.hovered ? Theme.withAlpha(root.accent, 0.6) : Theme.withAlpha(Theme.white, 0.07)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.description: root.subtitle
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    Behavior on color {
        ColorAnimation {
            duration: root.animationMs
        }
    }
    Behavior on border.color {
        ColorAnimation {
            duration: root.animationMs
        }
    }

    Row {
        id: content

        x: 24
        y: 24
        width: root.width - 48
        spacing: 0

        Rectangle {
            id: tile

            width: 52
            height: 52
            radius: 14
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.withAlpha(root.accent, root.hovered ? 0.18 : 0.08)

            Behavior on color {
                ColorAnimation {
                    duration: root.animationMs
                }
            }

            AtomIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 24
                color: root.hovered ? root.accent : Theme.withAlpha(root.accent, 0.6)

                Behavior on color {
                    ColorAnimation {
                        duration: root.animationMs
                    }
                }
            }
        }

        Item {
            width: 20
            height: 1
        }

        Column {
            id: texts

            width: content.width - tile.width - 20 - 12 - arrow.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingTiny

            Label {
                objectName: "settingCardTitle"
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                color: root.hovered ? Theme.white : Theme.white70
                font.pixelSize: 17
                font.weight: Font.DemiBold
                font.letterSpacing: 0.2
                elide: Text.ElideRight

                Behavior on color {
                    ColorAnimation {
                        duration: root.animationMs
                    }
                }
            }

            Label {
                width: parent.width
                text: root.subtitle
                textFormat: Text.PlainText
                color: Theme.withAlpha(Theme.white, 0.35)
                font.pixelSize: 13
                lineHeight: 1.4
                wrapMode: Text.Wrap
            }
        }

        Item {
            width: 12
            height: 1
        }

        AtomIcon {
            id: arrow

            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_forward_ios"
            size: 16
            color: root.accent
            opacity: root.hovered ? 1.0 : 0.3

            Behavior on opacity {
                NumberAnimation {
                    duration: root.animationMs
                }
            }
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: root.clicked()
    }

    FocusRing {
        radius: 18
    }
}
