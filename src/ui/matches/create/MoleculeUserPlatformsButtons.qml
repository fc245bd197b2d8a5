pragma ComponentBehavior: Bound

import QtQuick
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// One neon button per platform of the signed-in user, in the fixed table's order,
// in a centred wrap; a press reports the platform id.
Item {
    id: root

    signal platformChosen(int platformId)

    implicitHeight: flow.implicitHeight

    Flow {
        id: flow

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, implicitWidthOfRow)
        readonly property real implicitWidthOfRow: {
            let total = 0;
            for (let i = 0; i < children.length; ++i)
                total += children[i].width + spacing;
            return Math.max(0, total - spacing);
        }
        spacing: 15

        Repeater {
            model: TileRules.userPlatforms(UserBloc.platforms)

            delegate: AtomNeonPlatformButton {
                required property var modelData

                platformId: modelData.platformId
                asset: modelData.asset
                iconSize: modelData.size
                opacity: 0
                Component.onCompleted: opacity = 1
                onClicked: root.platformChosen(modelData.platformId)

                Behavior on opacity {
                    NumberAnimation {
                        duration: 300
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
}
