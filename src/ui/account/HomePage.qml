import QtQuick
import QtQuick.Controls
import Quorvane.Account
import Quorvane.Components
import Quorvane.Services
import Quorvane.Shell

// The guest landing page: wordmark, turning logo, title, subtitle and the ways
// in (sign-in, registration), with the language menu at the top right. Wider
// than 800 it is a two-part row, else one scrolling column.
Item {
    id: root

    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property bool desktop: root.windowWidth > 800
    readonly property int edgeInset: 40

    objectName: "homePage"

    // Only the layout that fits the width is built.
    Loader {
        anchors.fill: parent
        sourceComponent: root.desktop ? desktopLayout : compactLayout
    }

    Component {
        id: desktopLayout

        Flickable {
            objectName: "homeDesktopLayout"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, row.implicitHeight)
            clip: true

            Item {
                id: row

                // The same inset from the window's edges as the language menu.
                readonly property real boxWidth: Math.min(1200, parent.width - 2 * root.edgeInset) // qmllint disable unqualified

                anchors.horizontalCenter: parent.horizontalCenter
                width: row.boxWidth
                implicitHeight: Math.max(root.windowHeight - 100, presentation.implicitHeight) // qmllint disable unqualified
                height: parent.height

                Column {
                    id: presentation

                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.boxWidth * 6 / 11
                    spacing: Theme.spacingMedium

                    Label {
                        objectName: "homeWordmark"
                        text: "QUORVANE"
                        textFormat: Text.PlainText
                        color: Theme.white
                        font.family: Theme.displayFontFamily
                        font.pixelSize: 80
                    }

                    AtomStyledText {
                        width: parent.width
                        objectName: "homeTitle"
                        text: (TranslationProvider.revision, TranslationProvider.text("PRESENTATION.TITLE"))
                        font.pixelSize: 34
                        font.weight: Font.DemiBold
                    }

                    AtomStyledText {
                        width: parent.width
                        text: (TranslationProvider.revision, TranslationProvider.text("PRESENTATION.SUBTITLE"))
                        color: Theme.white70
                        font.pixelSize: 18
                    }

                    Row {
                        spacing: Theme.spacingMedium
                        topPadding: Theme.spacingMedium

                        TextButtonMolecule {
                            objectName: "homeLogin"
                            buttonStyle: "yellow"
                            labelColor: Theme.loginYellow
                            bold: true
                            text: (TranslationProvider.revision, TranslationProvider.text("HEADER.LOGIN"))
                            pressAction: () => Router.push("/login")
                        }

                        TextButtonMolecule {
                            objectName: "homeRegister"
                            buttonStyle: "blue"
                            labelColor: Theme.blue
                            bold: true
                            text: (TranslationProvider.revision, TranslationProvider.text("HEADER.REGISTER"))
                            pressAction: () => Router.push("/register")
                        }
                    }
                }

                AnimatedLogoAtom {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.horizontalCenter: parent.right
                    anchors.horizontalCenterOffset: -row.boxWidth * 5 / 22
                }
            }
        }
    }

    Component {
        id: compactLayout

        Flickable {
            objectName: "homeCompactLayout"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight)
            clip: true

            Column {
                id: column

                width: Math.min(parent.width - 2 * Theme.spacingLarge, 600)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(0, (parent.height - implicitHeight) / 2)
                spacing: Theme.spacingMedium
                topPadding: 80

                AnimatedLogoAtom {
                    anchors.horizontalCenter: parent.horizontalCenter
                }

                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "homeWordmark"
                    text: "QUORVANE"
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.family: Theme.displayFontFamily
                    font.pixelSize: 50
                }

                AtomStyledText {
                    width: parent.width
                    objectName: "homeTitle"
                    text: (TranslationProvider.revision, TranslationProvider.text("PRESENTATION.TITLE"))
                    font.pixelSize: 20
                    horizontalAlignment: Text.AlignHCenter
                }

                AtomStyledText {
                    width: parent.width
                    text: (TranslationProvider.revision, TranslationProvider.text("PRESENTATION.SUBTITLE"))
                    color: Theme.white70
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                }

                TextButtonMolecule {
                    objectName: "homeLogin"
                    width: parent.width
                    height: 50
                    buttonStyle: "yellow"
                    labelColor: Theme.loginYellow
                    bold: true
                    text: (TranslationProvider.revision, TranslationProvider.text("HEADER.LOGIN"))
                    pressAction: () => Router.push("/login")
                }

                TextButtonMolecule {
                    objectName: "homeRegister"
                    width: parent.width
                    height: 50
                    buttonStyle: "blue"
                    labelColor: Theme.blue
                    bold: true
                    text: (TranslationProvider.revision, TranslationProvider.text("HEADER.REGISTER"))
                    pressAction: () => Router.push("/register")
                }
            }
        }
    }

    MoleculeLanguageSelector {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: root.edgeInset
        anchors.rightMargin: root.edgeInset
    }
}
