pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// "/new": the create-match wizard. A header with the step label and three bars,
// then the current step; every change of step fades and slides the new step in.
Item {
    id: root

    readonly property alias wizard: wizard

    CreateMatchWizard {
        id: wizard

        onCurrentStepChanged: steps.replace(null, root.stepComponent(wizard.currentStep))
    }

    function stepComponent(step) {
        return [platformStep, gameStep, detailsStep][step];
    }

    Column {
        id: header

        anchors.top: parent.top
        anchors.topMargin: Theme.spacingLarge
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingSmall
        opacity: 0
        Component.onCompleted: opacity = 1

        Behavior on opacity {
            NumberAnimation {
                duration: 300
                easing.type: Easing.OutCubic
            }
        }

        Label {
            objectName: "wizardStepLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.WIZARD.STEP" + (wizard.currentStep + 1)))
            textFormat: Text.PlainText
            color: Theme.white60
            font.pixelSize: Theme.fontSmall
            font.letterSpacing: 2
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingSmall

            Repeater {
                model: 3

                Rectangle {
                    required property int index
                    readonly property bool reached: wizard.currentStep >= index

                    objectName: "wizardBar" + index
                    width: reached ? 40 : 20
                    height: 4
                    radius: 2
                    color: reached ? Theme.lilac : Theme.white20

                    Behavior on width {
                        NumberAnimation {
                            duration: 300
                        }
                    }
                    Behavior on color {
                        ColorAnimation {
                            duration: 300
                        }
                    }
                }
            }
        }
    }

    StackView {
        id: steps

        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingLarge
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        initialItem: platformStep

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 400
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "x"
                    from: steps.width * 0.02
                    to: 0
                    duration: 400
                    easing.type: Easing.OutCubic
                }
            }
        }
        replaceExit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: 400
                easing.type: Easing.InCubic
            }
        }
    }

    Component {
        id: platformStep

        Flickable {
            objectName: "platformStep"
            contentHeight: platformColumn.implicitHeight + Theme.spacingHuge
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: NamedScrollBar {}

            Column {
                id: platformColumn

                width: parent.width - 2 * Theme.spacingHuge
                x: Theme.spacingHuge
                spacing: Theme.spacingMedium

                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.TITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 32
                    font.bold: true
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.WIZARD.STEP1_SUBTITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white60
                    font.pixelSize: Theme.fontBody
                }
                Item {
                    width: 1
                    height: Theme.spacingMedium
                }
                MoleculeUserPlatformsButtons {
                    width: parent.width
                    onPlatformChosen: platformId => wizard.choosePlatform(platformId)
                }
            }
        }
    }

    Component {
        id: gameStep

        Flickable {
            objectName: "gameStep"
            contentHeight: gameSearch.implicitHeight + Theme.spacingHuge
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: NamedScrollBar {}

            OrganismSearchGame {
                id: gameSearch

                width: Math.min(parent.width - 2 * Theme.spacingHuge, 1100)
                anchors.horizontalCenter: parent.horizontalCenter
                platformId: wizard.platformId
                onGameChosen: game => wizard.chooseGame(game)
            }
        }
    }

    Component {
        id: detailsStep

        Flickable {
            objectName: "detailsStep"
            contentHeight: detailsColumn.implicitHeight + Theme.spacingHuge
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: NamedScrollBar {}

            Column {
                id: detailsColumn

                width: Math.min(parent.width - 2 * Theme.spacingLarge, 900)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingMedium

                ToolButton {
                    objectName: "wizardBack"
                    text: "‹  " + (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.WIZARD.BACK"))
                    font.capitalization: Font.MixedCase
                    onClicked: wizard.back()
                }

                MatchFormView {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    game: wizard.game
                    platformId: wizard.platformId
                }
            }
        }
    }
}
