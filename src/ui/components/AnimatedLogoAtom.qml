import QtQuick
import Qt5Compat.GraphicalEffects
import Quorvane.Components

// The guest page's logo: the raster logo blurred as a glow under the vector
// logo, turning once every 60 seconds without end.
Item {
    id: root

    implicitWidth: 160
    implicitHeight: 160

    Item {
        id: stack

        anchors.centerIn: parent
        width: 160
        height: 160

        Image {
            id: raster

            anchors.centerIn: parent
            width: 155
            fillMode: Image.PreserveAspectFit
            source: Images.asset("assets/quorvane-home-logo.png")
            visible: false
        }

        GaussianBlur {
            anchors.fill: raster
            source: raster
            radius: 10
            samples: 21
            deviation: 5
        }

        Image {
            anchors.centerIn: parent
            width: 150
            fillMode: Image.PreserveAspectFit
            source: Images.asset("assets/quorvane-logo.svg")
            sourceSize.width: 300
        }

        RotationAnimator on rotation {
            objectName: "logoTurn"
            from: 0
            to: 360
            duration: 60000
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
