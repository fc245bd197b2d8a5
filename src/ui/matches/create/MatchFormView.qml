import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components
import Quorvane.Matches

// The match details of a game on a platform: title, date and time, duration,
// description, invited players and, on LAN platforms, the virtual-LAN switch;
// MatchFormSubmit checks the rules, sends the request and resets afterwards.
Rectangle {
    id: root

    // A games-database game: "name", "id", "background_image".
    property var game: ({})
    property int platformId
    readonly property alias submitter: submitter
    property bool lanEnabled: false

    readonly property var platformInfo: TileRules.platformInfo(root.platformId)

    function submit() {
        if (submitter.loading)
            return;
        if (!form.validate()) {
            if (titleField.errorText !== "")
                titleField.input.forceActiveFocus();
            else
                descriptionField.input.forceActiveFocus();
            return;
        }
        submitter.submit(titleField.value, descriptionField.value, dateField.value, root.lanEnabled);
    }

    implicitWidth: submitter.cardWidth(Window.width)
    implicitHeight: content.implicitHeight + 2 * Theme.spacingHuge
    radius: 20
    color: Theme.popupPanel

    MatchFormSubmit {
        id: submitter

        platformId: root.platformId
        gameId: root.game.id ?? 0
        onCreated: {
            form.reset();
            root.lanEnabled = false;
        }
    }

    Form {
        id: form
    }

    DateTimePicker {
        id: picker

        rangeDays: 120
        onDateChosen: text => dateField.text = text
        onDismissed: dateField.text = ""
    }

    Column {
        id: content

        anchors.fill: parent
        anchors.margins: Theme.spacingHuge
        spacing: Theme.spacingLarge

        Column {
            width: parent.width
            spacing: Theme.spacingSmall

            Label {
                objectName: "matchFormHeading"
                text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.MATCH_DETAILS"))
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: 28
                font.bold: true
            }
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.WIZARD.STEP3_SUBTITLE"))
                textFormat: Text.PlainText
                color: Theme.white60
                font.pixelSize: Theme.fontBody
            }
        }

        Rectangle {
            width: Math.min(parent.width, chip.implicitWidth + 2 * Theme.spacingMedium)
            height: 36
            radius: 18
            color: Theme.white8

            Row {
                id: chip

                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingMedium
                spacing: Theme.spacingSmall

                AtomPlatformIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    asset: root.platformInfo.asset ?? ""
                    tint: Theme.white70
                }
                Label {
                    objectName: "platformGameLine"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width - 2 * Theme.spacingMedium - 24)
                    text: (root.platformInfo.name ?? "") + "  •  " + (root.game.name ?? "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.white
                    font.pixelSize: Theme.fontBody
                }
            }
        }

        MoleculeTextField {
            id: titleField

            width: parent.width
            form: form
            fieldName: "title"
            appearanceDelayMs: 0
            label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.MATCH_NAME"))
            prefixIcon: "edit"
            validator: value => submitter.titleError(value)
            onSubmitted: descriptionField.input.forceActiveFocus()
        }

        Row {
            width: parent.width
            spacing: Theme.spacingMedium

            MoleculeTextField {
                id: dateField

                width: (parent.width - Theme.spacingMedium) * 4 / 7
                form: form
                fieldName: "date"
                appearanceDelayMs: 0
                label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.DATE"))
                prefixIcon: "calendar_today"
                inputMethodHints: Qt.ImhNoPredictiveText
                suffix: ToolButton {
                    objectName: "dateFieldPicker"
                    Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.PICK_DATE"))
                    implicitWidth: 36
                    implicitHeight: 36
                    text: "event"
                    font.family: Theme.iconFontFamily
                    font.pixelSize: 20
                    // Material buttons write their text in capitals, which breaks the icon ligature.
                    font.capitalization: Font.MixedCase
                    onClicked: picker.openFromNow()
                }

                Connections {
                    target: dateField.input

                    function onPressed() {
                        picker.openFromNow();
                    }
                }
            }

            MinutesPicker {
                objectName: "minutesPicker"
                width: (parent.width - Theme.spacingMedium) * 3 / 7
            }
        }

        MoleculeTextField {
            id: descriptionField

            width: parent.width
            form: form
            fieldName: "description"
            appearanceDelayMs: 0
            label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.DESCRIPTION"))
            prefixIcon: "description"
            validator: value => submitter.descriptionError(value)
            onSubmitted: root.submit()
        }

        OrganismSearchUser {
            width: parent.width
        }

        Rectangle {
            objectName: "lanRow"
            visible: submitter.lanAvailable
            width: parent.width
            height: 72
            radius: 14
            color: root.lanEnabled ? Theme.withAlpha(Theme.purple, 0.25) : Theme.white2
            border.width: 1
            border.color: root.lanEnabled ? Theme.withAlpha(Theme.purple, 0.8) : Theme.white10

            Behavior on color {
                ColorAnimation {
                    duration: 250
                }
            }

            AtomIcon {
                id: lanIcon

                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter
                name: "lan"
                size: 26
                color: root.lanEnabled ? Theme.lightPurple : Theme.white70
            }

            Column {
                anchors.left: lanIcon.right
                anchors.leftMargin: Theme.spacingMedium
                anchors.right: lanSwitch.left
                anchors.rightMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    text: (TranslationProvider.revision, TranslationProvider.text("LAN.TOGGLE_TITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                }
                Label {
                    width: parent.width
                    text: (TranslationProvider.revision, TranslationProvider.text("LAN.TOGGLE_SUBTITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white60
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }

            Switch {
                id: lanSwitch

                objectName: "lanSwitch"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                checked: root.lanEnabled
                Material.accent: Theme.lightPurple
                onToggled: root.lanEnabled = checked
            }
        }

        Item {
            width: parent.width
            height: Theme.formButtonHeight

            MoleculeFormButton {
                objectName: "createMatchButton"
                anchors.right: parent.right
                width: 200
                fadeIn: false
                // No emoji: the bundled fonts have none, and it would draw as an empty box.
                label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.CREATE_MATCH"))
                loading: submitter.loading
                pressAction: () => root.submit()
            }
        }
    }
}
