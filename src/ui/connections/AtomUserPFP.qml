import QtQuick
import Quorvane.Connections
import Quorvane.Components

// A circular picture loaded from an address; while there is none (or it does
// not load) the fallback icon stands on the circle's background. The circle is
// the picture drawn into a round clip, so no effects module is needed.
Item {
    id: root

    property string imageUrl
    property real radius: 50
    property string fallbackIcon: "person_outline"
    property real fallbackSize: root.radius
    property color background: Theme.white10
    readonly property string source: Images.net(root.imageUrl)

    implicitWidth: 2 * root.radius
    implicitHeight: 2 * root.radius

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.background
    }

    AtomIcon {
        anchors.centerIn: parent
        visible: !picture.drawn
        name: root.fallbackIcon
        size: root.fallbackSize
        color: Theme.white54
    }

    Canvas {
        id: picture

        property bool drawn: false
        property string loaded

        anchors.fill: parent
        onSourceChanged: load()
        onImageLoaded: requestPaint()
        Component.onCompleted: load()

        readonly property string source: root.source

        function load() {
            if (picture.loaded !== "")
                picture.unloadImage(picture.loaded);
            picture.loaded = picture.source;
            picture.drawn = false;
            if (picture.source !== "")
                picture.loadImage(picture.source);
            picture.requestPaint();
        }

        onPaint: {
            const context = getContext("2d");
            context.reset();
            picture.drawn = picture.loaded !== "" && picture.isImageLoaded(picture.loaded);
            if (!picture.drawn)
                return;
            context.beginPath();
            context.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI);
            context.closePath();
            context.clip();
            context.drawImage(picture.loaded, 0, 0, width, height);
        }
    }
}
