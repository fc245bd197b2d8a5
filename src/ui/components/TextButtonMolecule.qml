import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A text button in one of the bordered styles ("blue" or "yellow"): pink text,
// 45 pixels of inner space left and right and 15 above and below, pill shape with
// a 2-pixel outline.
Button {
    id: root

    function run(callback) {
        if (typeof callback === "function")
            callback();
    }

    property string buttonStyle: "blue"
    property var pressAction: null
    property int fontPixelSize: Theme.fontTitleSmall
    property bool bold: false
    property color labelColor: Theme.pink

    leftPadding: 45
    rightPadding: 45
    topPadding: 15
    bottomPadding: 15
    hoverEnabled: true
    Accessible.name: root.text
    onClicked: {
        if (root.pressAction)
            root.run(root.pressAction);
    }

    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.withAlpha(Theme.pink, 0.15) : Theme.transparent
        border.width: 2
        border.color: root.buttonStyle === "yellow" ? Theme.borderedYellow : Theme.blue
    }

    contentItem: AtomStyledText {
        text: root.text
        color: root.labelColor
        font.pixelSize: root.fontPixelSize
        font.bold: root.bold
        horizontalAlignment: Text.AlignJustify
    }

    FocusRing {
        radius: height / 2
    }
}
