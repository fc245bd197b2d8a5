pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvane.Components

// The dark date-and-time dialog: a month grid and hour and minute tumblers over
// an allowed range that starts now and lasts `rangeDays` days. Confirming hands
// back the choice as "YYYY-MM-DD HH:MM" local time; dismissing says so.
Dialog {
    id: root

    property int rangeDays: 120
    readonly property alias model: pickerModel

    signal dateChosen(string fieldText)
    signal dismissed

    // Opens with the current moment as first and initial choice.
    function openFromNow() {
        pickerModel.start(new Date(), root.rangeDays);
        root.openOverWindow();
    }

    // The window's overlay is known only once the declaring item is shown in
    // a window, so the dialog moves there when it opens.
    function openOverWindow() {
        if (Overlay.overlay)
            root.parent = Overlay.overlay;
        root.open();
    }

    // Moves the keyboard focus from the day `date` by `days`, the month shown
    // following it; the focus stays where the step would leave the range.
    function stepDayFocus(date, days) {
        const next = pickerModel.stepFocus(date, days);
        for (let i = 0; i < dayCells.count; ++i) {
            const cell = dayCells.itemAt(i);
            if (cell.info.date === next && cell.info.inMonth) {
                cell.forceActiveFocus(Qt.TabFocusReason);
                return;
            }
        }
    }

    // Opens on a given initial moment, held within the range from now.
    function openAt(initial) {
        const now = new Date();
        const last = new Date(now.getTime() + root.rangeDays * 86400000);
        pickerModel.startAt(initial, now, last);
        root.openOverWindow();
    }

    objectName: "dateTimePicker"
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    padding: Theme.spacingLarge
    Material.theme: Material.Dark
    Material.accent: Theme.lilac
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAccepted: root.dateChosen(pickerModel.fieldText)
    onRejected: root.dismissed()

    background: Rectangle {
        color: Theme.popupPanel
        radius: 16
        border.width: 1
        border.color: Theme.white10
    }

    DateTimePickerModel {
        id: pickerModel

        locale: TranslationProvider.locale
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingMedium

        Label {
            objectName: "pickerHeadline"
            Layout.fillWidth: true
            text: pickerModel.headline
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontHeader
            font.bold: true
            elide: Text.ElideRight
        }

        RowLayout {
            spacing: Theme.spacingHuge

            ColumnLayout {
                spacing: Theme.spacingSmall

                RowLayout {
                    Layout.fillWidth: true

                    ToolButton {
                        objectName: "pickerPreviousMonth"
                        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.PREVIOUS_MONTH"))
                        text: "chevron_left"
                        enabled: pickerModel.canShowPrevious
                        font.family: Theme.iconFontFamily
                        font.pixelSize: 22
                        // Material buttons write their text in capitals, which breaks the icon ligature.
                        font.capitalization: Font.MixedCase
                        onClicked: pickerModel.showPreviousMonth()
                    }
                    Label {
                        objectName: "pickerMonthTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: pickerModel.monthTitle
                        textFormat: Text.PlainText
                        color: Theme.white
                        font.pixelSize: Theme.fontTitleSmall
                    }
                    ToolButton {
                        objectName: "pickerNextMonth"
                        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.NEXT_MONTH"))
                        text: "chevron_right"
                        enabled: pickerModel.canShowNext
                        font.family: Theme.iconFontFamily
                        font.pixelSize: 22
                        font.capitalization: Font.MixedCase
                        onClicked: pickerModel.showNextMonth()
                    }
                }

                Grid {
                    columns: 7
                    spacing: 2

                    Repeater {
                        model: pickerModel.weekdayNames

                        Label {
                            required property string modelData

                            width: 40
                            height: 28
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            textFormat: Text.PlainText
                            color: Theme.white54
                            font.pixelSize: Theme.fontSmall
                        }
                    }

                    // One cell per place of the grid, kept while the month or
                    // the choice changes, so that the focus stays on its day.
                    Repeater {
                        id: dayCells

                        // Six weeks, as the model's cells.
                        model: 42

                        AbstractButton {
                            id: cell

                            required property int index
                            readonly property var info: pickerModel.cells[cell.index] ?? {}

                            objectName: "pickerDay_" + cell.info.date
                            width: 40
                            height: 40
                            enabled: cell.info.enabled && cell.info.inMonth
                            opacity: cell.info.inMonth ? 1 : 0
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            onClicked: root.model.chooseDay(cell.info.day)
                            Keys.onLeftPressed: root.stepDayFocus(cell.info.date, -1)
                            Keys.onRightPressed: root.stepDayFocus(cell.info.date, 1)
                            Keys.onUpPressed: root.stepDayFocus(cell.info.date, -7)
                            Keys.onDownPressed: root.stepDayFocus(cell.info.date, 7)

                            background: Rectangle {
                                radius: width / 2
                                color: cell.info.selected ? Theme.lilac : (cell.hovered && cell.enabled ? Theme.white10 : Theme.transparent)
                                border.width: cell.info.today && !cell.info.selected ? 1 : 0
                                border.color: Theme.lilac
                            }
                            contentItem: Label {
                                text: cell.info.day ?? ""
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: Theme.fontBody
                                color: cell.info.selected ? Theme.black : (cell.enabled ? Theme.white : Theme.white24)
                            }

                            FocusRing {
                                radius: width / 2
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: Theme.spacingSmall

                TimeColumn {
                    id: hourTumbler

                    objectName: "pickerHours"
                    model: 24
                    onCurrentIndexChanged: pickerModel.setHour(currentIndex)
                }
                Label {
                    text: ":"
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontName
                }
                TimeColumn {
                    id: minuteTumbler

                    objectName: "pickerMinutes"
                    model: 60
                    onCurrentIndexChanged: pickerModel.setMinute(currentIndex)
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: Theme.spacingSmall

            Button {
                objectName: "pickerCancel"
                flat: true
                text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
                onClicked: root.reject()
            }
            Button {
                objectName: "pickerAccept"
                highlighted: true
                text: (TranslationProvider.revision, TranslationProvider.text("UTILS.ACCEPT"))
                onClicked: root.accept()
            }
        }
    }

    // The tumblers follow the model, which may hold a choice within the range.
    Connections {
        target: pickerModel

        function onSelectedChanged() {
            if (hourTumbler.currentIndex !== pickerModel.hour)
                hourTumbler.currentIndex = pickerModel.hour;
            if (minuteTumbler.currentIndex !== pickerModel.minute)
                minuteTumbler.currentIndex = pickerModel.minute;
        }
    }

    // A column of two-digit values that a drag, a wheel notch (one value
    // each) or a click on a value shown above or below the middle turns.
    component TimeColumn: Tumbler {
        id: column

        // Wheel travel not yet turned into a step (touchpads send fractions of a notch).
        property real pendingWheel: 0

        function step(by) {
            column.currentIndex = ((column.currentIndex + by) % column.count + column.count) % column.count;
        }

        visibleItemCount: 5
        implicitWidth: 56
        implicitHeight: 220
        activeFocusOnTab: true
        focusPolicy: Qt.StrongFocus
        // The arrows turn the column one value, as a wheel notch does.
        Keys.onUpPressed: column.step(-1)
        Keys.onDownPressed: column.step(1)

        delegate: Component {
            Label {
                id: digit

                required property int index
                required property var modelData

                text: String(modelData).padStart(2, "0")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.fontName
                color: Theme.white
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)

                TapHandler {
                    onTapped: digit.Tumbler.tumbler.currentIndex = digit.index
                }
            }
        }

        FocusRing {
            radius: 12
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                column.pendingWheel += event.angleDelta.y;
                const notches = column.pendingWheel > 0 ? Math.floor(column.pendingWheel / 120) : Math.ceil(column.pendingWheel / 120);
                column.pendingWheel -= notches * 120;
                // The wheel turned away from the person brings the earlier values down.
                if (notches !== 0)
                    column.step(-notches);
            }
        }
    }

    onAboutToShow: {
        hourTumbler.currentIndex = pickerModel.hour;
        minuteTumbler.currentIndex = pickerModel.minute;
    }
}
