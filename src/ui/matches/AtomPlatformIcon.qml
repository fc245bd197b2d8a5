import QtQuick
import Qt5Compat.GraphicalEffects
import Quorvane.Components

// A platform's icon asset tinted with one colour, its width following its height.
Item {
    id: root

    property string asset
    property color tint: Theme.white

    implicitWidth: picture.implicitWidth > 0 ? height * picture.implicitWidth / picture.implicitHeight : height

    Image {
        id: picture

        anchors.fill: parent
        source: root.asset === "" ? "" : Images.asset(root.asset)
        sourceSize.height: Math.max(1, root.height * 2)
        fillMode: Image.PreserveAspectFit
        visible: false
    }

    ColorOverlay {
        anchors.fill: picture
        source: picture
        color: root.tint
    }
}
