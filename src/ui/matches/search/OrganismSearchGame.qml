pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The game search of a platform: the recommendations while the field is empty,
// the games database's hits once typing has paused (see GameSearch). A chosen
// game is reported as a games-database game ("name", "id", "background_image").
Column {
    id: root

    property int platformId
    property bool writesEdits: false
    readonly property alias search: gameSearch

    signal gameChosen(var game)

    spacing: Theme.spacingLarge

    GameSearch {
        id: gameSearch

        platformId: root.platformId
        writesEdits: root.writesEdits
        onGameChosen: game => root.gameChosen(game)
    }

    AtomSearchInput {
        objectName: "gameSearchInput"
        width: root.width
        label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.SEARCH_GAME"))
        searchAction: text => gameSearch.edit(text)
    }

    Column {
        objectName: "recommendationsArea"
        width: root.width
        spacing: Theme.spacingLarge
        visible: gameSearch.area === GameSearch.Recommendations

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingMedium
            visible: gameSearch.recommendationsOutcome === GameSearch.Waiting

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.LOADING_RECOMENDATIONS"))
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontBody
            }
            BusyIndicator {
                width: 32
                height: 32
                running: parent.visible
            }
        }

        Column {
            objectName: "recommendationsError"
            width: parent.width
            spacing: Theme.spacingMedium
            visible: gameSearch.recommendationsOutcome === GameSearch.Failed

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: (TranslationProvider.revision, TranslationProvider.text("RECOMMENDATIONS.ERRORS.LOADING"))
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontBody
            }
            Button {
                objectName: "recommendationsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (TranslationProvider.revision, TranslationProvider.text("GENERAL.RETRY"))
                onClicked: gameSearch.retryRecommendations()
            }
        }

        Label {
            visible: gameSearch.recommendationsOutcome === GameSearch.Listed
            text: (TranslationProvider.revision, TranslationProvider.text("RECOMMENDATIONS.FOR_YOU"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontMenu
            font.bold: true
        }

        GamesListMolecule {
            objectName: "recommendedGames"
            width: parent.width
            visible: gameSearch.recommendationsOutcome === GameSearch.Listed
            games: gameSearch.recommendations
            platformId: root.platformId
            choosing: true
            onGameChosen: game => gameSearch.chooseRecommendation(gameSearch.recommendations.findIndex(entry => entry._id === game._id))
        }

        Label {
            width: parent.width
            visible: gameSearch.recommendationsOutcome === GameSearch.Empty
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: (TranslationProvider.revision, TranslationProvider.text("RECOMMENDATIONS.EMPTY"))
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
        }
    }

    Item {
        objectName: "resultsArea"
        width: root.width
        height: visible ? resultsContent.implicitHeight : 0
        visible: gameSearch.area === GameSearch.Results

        Column {
            id: resultsContent

            width: parent.width

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: gameSearch.resultsOutcome === GameSearch.Waiting
                running: visible
            }

            Label {
                objectName: "gameSearchMessage"
                width: parent.width
                visible: gameSearch.resultsOutcome === GameSearch.Failed || gameSearch.resultsOutcome === GameSearch.Empty
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: (TranslationProvider.revision, TranslationProvider.text(gameSearch.resultsOutcome === GameSearch.Failed ? "CREATE_MATCH.SEARCH_ERROR" : gameSearch.emptyResultsKey))
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: Theme.fontBody
            }

            Grid {
                id: hits

                readonly property real cellWidth: (width - 2 * Theme.spacingMedium) / 3

                width: parent.width
                columns: 3
                spacing: Theme.spacingMedium
                visible: gameSearch.resultsOutcome === GameSearch.Listed

                Repeater {
                    model: gameSearch.results

                    delegate: GameCard {
                        required property var modelData
                        required property int index

                        objectName: "gameHit_" + modelData.id
                        width: hits.cellWidth
                        height: hits.cellWidth / 1.8
                        name: modelData.name
                        image: modelData.background_image ?? ""
                        onTapped: gameSearch.chooseResult(index)
                    }
                }
            }
        }
    }
}
