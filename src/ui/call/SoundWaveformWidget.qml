pragma ComponentBehavior: Bound

import QtQuick
import Quorvane.Components
import Quorvane.Call

// Five white bars from the left edge, vertically centred, each as high as its
// band (8 to 100), animating changes over 100 ms.
Item {
    id: root

    property alias publicationSid: waveform.publicationSid

    objectName: "waveform"

    SoundWaveform {
        id: waveform
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Repeater {
            model: waveform.heights

            Rectangle {
                id: bar

                required property real modelData

                objectName: "waveformBar"
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: bar.modelData
                radius: 4
                color: Theme.white

                Behavior on height {
                    NumberAnimation { duration: 100 }
                }
            }
        }
    }
}
