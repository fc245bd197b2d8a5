import QtQuick
import Quorvane.Components

// A bubble's outline: a 1-pixel border with 15-pixel corners, one of the bottom
// corners square when the bubble closes its sender's run.
Canvas {
    id: root

    property color borderColor: Theme.white20
    property bool squareBottomRight: false
    property bool squareBottomLeft: false
    readonly property real radius: 15

    onBorderColorChanged: requestPaint()
    onSquareBottomRightChanged: requestPaint()
    onSquareBottomLeftChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        const w = root.width - 1;
        const h = root.height - 1;
        const r = Math.min(root.radius, w / 2, h / 2);
        const rightBottom = root.squareBottomRight ? 0 : r;
        const leftBottom = root.squareBottomLeft ? 0 : r;
        context.reset();
        context.strokeStyle = root.borderColor;
        context.lineWidth = 1;
        context.beginPath();
        context.moveTo(0.5 + r, 0.5);
        context.lineTo(0.5 + w - r, 0.5);
        context.arcTo(0.5 + w, 0.5, 0.5 + w, 0.5 + r, r);
        context.lineTo(0.5 + w, 0.5 + h - rightBottom);
        context.arcTo(0.5 + w, 0.5 + h, 0.5 + w - rightBottom, 0.5 + h, rightBottom);
        context.lineTo(0.5 + leftBottom, 0.5 + h);
        context.arcTo(0.5, 0.5 + h, 0.5, 0.5 + h - leftBottom, leftBottom);
        context.lineTo(0.5, 0.5 + r);
        context.arcTo(0.5, 0.5, 0.5 + r, 0.5, r);
        context.closePath();
        context.stroke();
    }
}
