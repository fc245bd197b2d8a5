import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// One game on one platform: its picture, the platform's badge and the description
// on the left; the game's matches on that platform on the right, a page at a time.
Item {
    id: root

    // The page's own path parameters, as a plain script object.
    readonly property var parameters: route.pathParameters

    PageRoute {
        id: route
    }

    GamePageController {
        id: controller

        platform: Number(root.parameters.platform)
        game: root.parameters.game
    }

    Flickable {
        id: scroll

        objectName: "gameScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 2 * Theme.spacingMedium
        clip: true
        onContentYChanged: controller.paging.track(contentY, contentHeight - height)

        ScrollBar.vertical: NamedScrollBar {}

        Item {
            id: body

            x: 24
            y: Theme.spacingMedium
            width: scroll.width - 48
            implicitHeight: controller.gameLoaded ? Math.max(left.implicitHeight, right.implicitHeight) : 400

            BusyIndicator {
                objectName: "gameSpinner"
                anchors.centerIn: parent
                visible: !controller.gameLoaded
                running: visible
            }

            Column {
                id: left

                visible: controller.gameLoaded
                width: (body.width - 40) * 2 / 5
                spacing: 24

                AtomGameImage {
                    width: parent.width
                    name: controller.name
                    image: controller.background
                    radius: 16
                    expand: false
                }

                AtomPlatformBadge {
                    objectName: "gamePlatformBadge"
                    tint: PlatformFamilies.color(controller.platform)
                    asset: TileRules.platformInfo(controller.platform).asset
                }

                MoleculeGameDescription {
                    width: parent.width
                    description: controller.description
                }
            }

            Column {
                id: right

                visible: controller.gameLoaded
                x: left.width + 40
                width: body.width - left.width - 40
                spacing: 20

                Label {
                    text: (TranslationProvider.revision, TranslationProvider.text("MATCHES.TITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 26
                    font.bold: true
                }

                Item {
                    width: parent.width
                    height: 200
                    visible: controller.shown !== GamePageController.List

                    BusyIndicator {
                        objectName: "gameMatchesSpinner"
                        anchors.centerIn: parent
                        visible: controller.shown === GamePageController.Loading
                        running: visible
                    }

                    Label {
                        objectName: "gameMatchesMessage"
                        anchors.centerIn: parent
                        visible: controller.shown !== GamePageController.Loading
                        text: (TranslationProvider.revision, TranslationProvider.text(
                                   controller.shown === GamePageController.NoMatches ? "MATCHES.ERRORS.NO_MATCHES" : "MATCHES.ERRORS.LOADING_ERROR"))
                        textFormat: Text.PlainText
                        color: Theme.white70
                    }
                }

                MoleculePlatformGameMatchesList {
                    width: parent.width
                    visible: controller.shown === GamePageController.List
                    model: controller.matches
                    platform: controller.platform
                    onOpened: id => controller.openMatch(id)
                }
            }
        }
    }
}
