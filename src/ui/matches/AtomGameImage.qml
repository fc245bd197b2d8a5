import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A game's picture clipped to rounded corners: the 600 x 400 crop of its image
// (the no-image asset without one) under a shade that darkens towards the bottom,
// the name at the bottom left and an optional overlay at the top left.
Item {
    id: root

    property string name
    property string image
    property real radius: 12
    // Expand fills the given box; loose keeps the picture's 3 : 2 shape.
    property bool expand: true
    default property alias overlay: overlaySlot.data

    // The frame in device pixels: the pictures come cut to it.
    readonly property int frameWidth: Math.round(root.width * Screen.devicePixelRatio)
    readonly property int frameHeight: Math.round(root.height * Screen.devicePixelRatio)
    readonly property real frameRadius: root.radius * Screen.devicePixelRatio

    implicitWidth: 300
    implicitHeight: expand ? 200 : width * 2 / 3

    // The software renderer has no masks: the pictures come cut to the rounded
    // frame (Images' framed sources), and the shade has the frame's corners.
    Item {
        id: content

        anchors.fill: parent

        Image {
            id: placeholder

            anchors.fill: parent
            source: Images.assetFramed("assets/loading.gif", root.frameWidth, root.frameHeight, root.frameRadius)
            visible: picture.status !== Image.Ready
        }

        Image {
            id: picture

            objectName: "gameImage"
            anchors.fill: parent
            source: root.image === "" ? Images.assetFramed("assets/no image.jpg", root.frameWidth, root.frameHeight, root.frameRadius)
                                      : Images.netFramed(Images.resizeRawgImage(root.image), root.frameWidth, root.frameHeight, root.frameRadius)
            asynchronous: true
            opacity: status === Image.Ready ? 1 : 0

            Behavior on opacity {
                NumberAnimation {
                    duration: 300
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            gradient: Gradient {
                GradientStop {
                    position: 0.4
                    color: Theme.transparent
                }
                GradientStop {
                    position: 0.75
                    color: Theme.withAlpha(Theme.black87, 0.5)
                }
                GradientStop {
                    position: 1.0
                    color: Theme.withAlpha(Theme.black87, 0.75)
                }
            }
        }
    }


    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.transparent
        border.width: 1
        border.color: Theme.white8
    }

    Label {
        objectName: "gameImageName"
        visible: root.name !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 2 + Theme.spacingSmall
        anchors.rightMargin: Theme.spacingSmall
        anchors.bottomMargin: 2 + Theme.spacingSmall
        text: root.name
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: 20
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Item {
        id: overlaySlot

        x: 8
        y: 8
        width: childrenRect.width
        height: childrenRect.height
    }
}
