import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The report form's picture box: the chosen picture (with a change overlay while
// hovered) or an invitation to choose one; a click runs `tapAction`.
Item {
    id: root

    function run(callback) {
        if (typeof callback === "function")
            callback();
    }

    // A local file path or file: address; empty while none is chosen.
    property string imagePath
    property string hint
    property var tapAction: null
    readonly property bool hovered: hover.hovered
    readonly property bool hasImage: root.imagePath !== ""

    implicitWidth: 400
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        radius: 14
        border.width: 1.5
        color: root.hasImage ? Theme.transparent : (root.hovered ? Theme.withAlpha(Theme.blue, 0.06) : Theme.white2)
        border.color: root.hasImage ? Theme.withAlpha(Theme.blue, 0.6) : (root.hovered ? Theme.withAlpha(Theme.blue, 0.5) : Theme.white8)

        Behavior on color {
            ColorAnimation {
                duration: 200
            }
        }
        Behavior on border.color {
            ColorAnimation {
                duration: 200
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: 1.5
        visible: root.hasImage

        // Cut to the frame's rounded corners before it is drawn: a clip is rectangular.
        Image {
            id: chosen

            readonly property real ratio: Screen.devicePixelRatio

            objectName: "uploadZoneImage"
            anchors.fill: parent
            source: root.hasImage ? Images.fileFramed(root.imagePath, Math.round(chosen.width * chosen.ratio), Math.round(chosen.height * chosen.ratio), 13 * chosen.ratio) : ""
            asynchronous: true
        }

        Rectangle {
            objectName: "uploadZoneOverlay"
            anchors.fill: parent
            radius: 13
            color: Theme.black50
            visible: root.hovered

            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingSmall

                AtomIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "swap_horiz"
                    size: 32
                }

                Label {
                    text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CLICK_TO_CHANGE"))
                    textFormat: Text.PlainText
                    color: Theme.white70
                }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        visible: !root.hasImage

        AtomIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_upload"
            size: 40
            color: root.hovered ? Theme.blue : Theme.white24
        }

        Item {
            width: 1
            height: 12
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: (TranslationProvider.revision, TranslationProvider.text("UTILS.SELECT_FILE"))
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            color: root.hovered ? Theme.withAlpha(Theme.blue, 0.9) : Theme.white38
        }

        Item {
            width: 1
            height: Theme.spacingTiny
        }

        Label {
            objectName: "uploadZoneHint"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.hint
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSmall
            color: Theme.white20
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: {
            if (root.tapAction)
                root.run(root.tapAction);
        }
    }
}
