import QtQuick
import Quorvane.Components
import Quorvane.Matches

// A platform's icon asset drawn in one colour, its width following its height.
Image {
    id: root

    property string asset
    property color tint: Theme.white

    source: TileRules.tintedIcon(root.asset, root.tint)
    sourceSize.height: Math.max(1, root.height * 2)
    fillMode: Image.PreserveAspectFit
}
