pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// "My Matches": the user's matches as cards, four to a row, by the all / created
// / joined filter; pages in while scrolling and reloads on a pull from the top.
Item {
    id: root

    // How far a pull goes before its release reloads.
    readonly property real pullDistance: 80

    MatchesPageController {
        id: controller
    }

    Flickable {
        id: scroll

        objectName: "matchesScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(content.implicitHeight, height + 1)
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        readonly property real pull: Math.max(0, -contentY) / root.pullDistance

        // Whether the pull is at its full distance, as last seen while the hand
        // drags: by the time the release is reported the view may already be
        // springing back.
        property bool armed: false

        onContentYChanged: controller.paging.track(contentY, contentHeight - height)
        onPullChanged: {
            if (dragging)
                armed = pull >= 1;
        }
        onDraggingChanged: {
            if (dragging)
                return;
            if (armed)
                controller.refresh();
            armed = false;
        }

        ScrollBar.vertical: NamedScrollBar {}

        Column {
            id: content

            // The scroll bar shows over the right edge: it keeps clear of the content.
            width: Math.max(0, scroll.width - Theme.spacingMedium)
            spacing: Theme.spacingLarge

            Item {
                width: parent.width
                implicitHeight: Math.max(titles.implicitHeight, filter.height)

                Column {
                    id: titles

                    anchors.left: parent.left
                    anchors.right: filter.left
                    anchors.rightMargin: Theme.spacingMedium
                    spacing: Theme.spacingTiny

                    Label {
                        objectName: "matchesTitle"
                        width: parent.width
                        text: (TranslationProvider.revision, TranslationProvider.text("MATCHES.PAGE_TITLE"))
                        textFormat: Text.PlainText
                        color: Theme.white
                        font.family: Theme.displayFontFamily
                        font.pixelSize: 32
                        font.letterSpacing: 2
                        style: Text.Outline
                        styleColor: Theme.withAlpha(Theme.cyanAccent, 0.35)
                        elide: Text.ElideRight
                    }

                    Label {
                        width: parent.width
                        text: (TranslationProvider.revision, TranslationProvider.text("MATCHES.PAGE_SUBTITLE"))
                        textFormat: Text.PlainText
                        color: Theme.white60
                        font.pixelSize: Theme.fontBody
                        wrapMode: Text.Wrap
                    }
                }

                MoleculeMatchesFilterButtons {
                    id: filter

                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    selectedType: controller.selectedType
                    onChosen: type => controller.selectType(type)
                }
            }

            Item {
                width: parent.width
                height: 200
                visible: controller.body === MatchesPageController.Spinner

                BusyIndicator {
                    objectName: "matchesSpinner"
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            Label {
                objectName: "matchesMessage"
                width: parent.width
                topPadding: 80
                visible: controller.body === MatchesPageController.NoMatches
                         || controller.body === MatchesPageController.LoadingError
                horizontalAlignment: Text.AlignHCenter
                text: (TranslationProvider.revision, TranslationProvider.text(
                           controller.body === MatchesPageController.NoMatches ? "MATCHES.ERRORS.NO_MATCHES" : "MATCHES.ERRORS.LOADING_ERROR"))
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontTitleSmall
            }

            Flow {
                id: cards

                objectName: "matchCards"
                width: parent.width
                spacing: Theme.spacingMedium
                visible: controller.body === MatchesPageController.Cards
                         || controller.body === MatchesPageController.CardsWithError
                readonly property real cardWidth: TileRules.matchCardWidth(width)

                Repeater {
                    model: controller.matches

                    delegate: AtomMatchCard {
                        required property var model

                        width: cards.cardWidth
                        matchId: model.matchId
                        title: model.title
                        date: model.date
                        platform: model.platform
                        status: model.status
                        gameName: model.gameName
                        gameBackground: model.gameBackground ?? ""
                        onOpened: id => controller.openMatch(id)
                    }
                }
            }

            Item {
                width: parent.width
                height: 60
                visible: controller.morePages

                BusyIndicator {
                    objectName: "matchesMoreSpinner"
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            Label {
                width: parent.width
                visible: controller.body === MatchesPageController.CardsWithError
                horizontalAlignment: Text.AlignHCenter
                text: (TranslationProvider.revision, TranslationProvider.text("MATCHES.ERRORS.LOADING_ERROR"))
                textFormat: Text.PlainText
                color: Theme.white70
            }
        }
    }

    PullIndicator {
        objectName: "matchesPull"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(scroll.pull, 1) * 40
        pull: scroll.pull
    }
}
