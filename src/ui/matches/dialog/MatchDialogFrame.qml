import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects // qmllint disable import
import Quorvane.Components

// The match dialog's box: corners of radius 16 over a blur of what lies
// behind it, sigma 15 in both directions. The blur runs on a quarter-size
// copy: a sigma of 15 / 4 there, drawn four times larger, is the sigma of 15
// on screen at a sixteenth of the work.
Item {
    id: frame

    // The dialog whose background this is: its moves move the blurred part.
    required property Popup dialog
    readonly property real blurSigma: 15
    readonly property int blurScale: 4
    // The window's content below the popups' layer, so the blur never sees itself.
    readonly property Item behindItem: frame.Window.window ? frame.Window.window.contentItem : null

    ShaderEffectSource {
        id: behind

        width: Math.ceil(frame.width / frame.blurScale)
        height: Math.ceil(frame.height / frame.blurScale)
        visible: false
        sourceItem: frame.behindItem
        sourceRect: {
            frame.dialog.x;
            frame.dialog.y;
            if (!frame.behindItem)
                return Qt.rect(0, 0, 0, 0);
            const at = frame.mapToItem(frame.behindItem, 0, 0);
            return Qt.rect(at.x, at.y, frame.width, frame.height);
        }
        textureSize: Qt.size(behind.width, behind.height) // qmllint disable type
        smooth: true
    }

    GaussianBlur {
        id: blur

        objectName: "matchDialogBlur"
        // The sigma as drawn on screen.
        readonly property real screenSigma: blur.deviation * frame.blurScale

        width: behind.width
        height: behind.height
        visible: false
        source: behind
        deviation: frame.blurSigma / frame.blurScale
        radius: Math.ceil(3 * blur.deviation)
        samples: 2 * blur.radius + 1
    }

    Rectangle {
        id: corners

        width: blur.width
        height: blur.height
        radius: 16 / frame.blurScale
        visible: false
    }

    OpacityMask {
        objectName: "matchDialogBlurShown"
        width: blur.width
        height: blur.height
        scale: frame.blurScale
        transformOrigin: Item.TopLeft
        source: blur
        maskSource: corners
    }

    Rectangle {
        objectName: "matchDialogPanel"
        anchors.fill: parent
        radius: 16
        color: Theme.frostedPanel
        border.color: Theme.faintLine
    }
}
