import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The upload's progress ring: 80 x 80, stroke 6, a white 30 % track and a light
// blue arc filled to `percentage` / 100, with the percentage and "%" inside.
Item {
    id: root

    property int percentage: 0

    implicitWidth: 80
    implicitHeight: 80

    onPercentageChanged: ring.requestPaint()

    Canvas {
        id: ring

        anchors.fill: parent
        onPaint: {
            const context = getContext("2d");
            const centre = width / 2;
            const radius = centre - 3;
            context.reset();
            context.lineWidth = 6;
            context.strokeStyle = Theme.white30;
            context.beginPath();
            context.arc(centre, centre, radius, 0, 2 * Math.PI);
            context.stroke();
            const fraction = Math.max(0, Math.min(100, root.percentage)) / 100;
            if (fraction > 0) {
                context.strokeStyle = Theme.lightBlue;
                context.beginPath();
                context.arc(centre, centre, radius, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI);
                context.stroke();
            }
        }
    }

    Label {
        objectName: "uploadRingText"
        anchors.centerIn: parent
        text: root.percentage + "%"
        textFormat: Text.PlainText
        color: Theme.white
        font.pixelSize: Theme.fontName
        font.bold: true
    }
}
