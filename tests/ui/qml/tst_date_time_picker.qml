import QtQuick
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 800
    height: 700

    Component {
        id: pickerComponent

        DateTimePicker {
            rangeDays: 120
        }
    }

    SignalSpy {
        id: chosenSpy

        signalName: "dateChosen"
    }

    SignalSpy {
        id: dismissedSpy

        signalName: "dismissed"
    }

    TestCase {
        name: "DateTimePicker"
        when: windowShown

        function isoDay(date) {
            return date.getFullYear() + "-" + String(date.getMonth() + 1).padStart(2, "0") + "-" + String(date.getDate()).padStart(2, "0");
        }

        function openPicker() {
            const picker = createTemporaryObject(pickerComponent, root);
            chosenSpy.clear();
            dismissedSpy.clear();
            chosenSpy.target = picker;
            dismissedSpy.target = picker;
            picker.openFromNow();
            tryCompare(picker, "opened", true);
            return picker;
        }

        function test_aChosenDayIsHandedBackInTheFieldForm() {
            const picker = openPicker();
            const tomorrow = new Date(Date.now() + 86400000);
            if (tomorrow.getMonth() !== new Date().getMonth())
                mouseClick(findChild(picker.contentItem, "pickerNextMonth"));
            const day = findChild(picker.contentItem, "pickerDay_" + isoDay(tomorrow));
            verify(day);
            verify(day.enabled);
            mouseClick(day);
            mouseClick(findChild(picker.contentItem, "pickerAccept"));
            compare(chosenSpy.count, 1);
            const text = chosenSpy.signalArguments[0][0];
            compare(text.length, 16);
            compare(text.substring(0, 10), isoDay(tomorrow));
            compare(text, picker.model.fieldText);
        }

        function test_daysBeforeTodayCannotBeChosen() {
            const picker = openPicker();
            const today = new Date();
            if (today.getDate() === 1)
                skip("no earlier day in this month");
            const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1, 12);
            const day = findChild(picker.contentItem, "pickerDay_" + isoDay(yesterday));
            verify(day);
            verify(!day.enabled);
        }

        // Waits until the column has turned to `index`: its digit sits in the
        // middle, as the person sees it before the next click.
        function restsOn(column, index) {
            tryVerify(() => {
                const digit = column.currentItem;
                if (!digit || column.currentIndex !== index)
                    return false;
                const centre = digit.mapToItem(column, 0, digit.height / 2).y;
                return Math.abs(centre - column.height / 2) < 1;
            }, 5000, "the column rests on " + index);
        }

        // Tomorrow, so that every hour and minute lies within the range.
        function openOnTomorrow() {
            const picker = openPicker();
            const tomorrow = new Date(Date.now() + 86400000);
            if (tomorrow.getMonth() !== new Date().getMonth())
                mouseClick(findChild(picker.contentItem, "pickerNextMonth"));
            mouseClick(findChild(picker.contentItem, "pickerDay_" + isoDay(tomorrow)));
            return picker;
        }

        function test_wheelNotchesTurnTheTimeColumns_data() {
            return [
                { tag: "hours, three notches towards the person", column: "pickerHours", role: "hour", count: 24, notches: -3, moved: 3 },
                { tag: "hours, two notches away", column: "pickerHours", role: "hour", count: 24, notches: 2, moved: -2 },
                { tag: "minutes, seven notches towards the person", column: "pickerMinutes", role: "minute", count: 60, notches: -7, moved: 7 }
            ];
        }

        function test_wheelNotchesTurnTheTimeColumns(data) {
            const picker = openOnTomorrow();
            const column = findChild(picker.contentItem, data.column);
            verify(column);
            const before = picker.model[data.role];
            const step = data.notches > 0 ? 120 : -120;
            for (let i = 0; i < Math.abs(data.notches); ++i)
                mouseWheel(column, column.width / 2, column.height / 2, 0, step);
            const expected = ((before + data.moved) % data.count + data.count) % data.count;
            tryCompare(picker.model, data.role, expected);
            compare(column.currentIndex, expected);
        }

        function test_halfNotchesAddUp() {
            const picker = openOnTomorrow();
            const column = findChild(picker.contentItem, "pickerHours");
            const before = picker.model.hour;
            mouseWheel(column, column.width / 2, column.height / 2, 0, -60);
            compare(picker.model.hour, before);
            mouseWheel(column, column.width / 2, column.height / 2, 0, -60);
            tryCompare(picker.model, "hour", (before + 1) % 24);
        }

        function test_aClickedValueBecomesTheChoice_data() {
            return [
                { tag: "the hour below the middle", column: "pickerHours", role: "hour", count: 24, rows: 1 },
                { tag: "the hour two above", column: "pickerHours", role: "hour", count: 24, rows: -2 },
                { tag: "the minute two below", column: "pickerMinutes", role: "minute", count: 60, rows: 2 }
            ];
        }

        function test_aClickedValueBecomesTheChoice(data) {
            const picker = openOnTomorrow();
            const column = findChild(picker.contentItem, data.column);
            const before = picker.model[data.role];
            compare(column.currentIndex, before);
            restsOn(column, before);
            const rowHeight = column.height / column.visibleItemCount;
            mouseClick(column, column.width / 2, column.height / 2 + data.rows * rowHeight);
            const expected = ((before + data.rows) % data.count + data.count) % data.count;
            tryCompare(picker.model, data.role, expected);
            restsOn(column, expected);
            // Clicking the same place again moves on by the same distance.
            mouseClick(column, column.width / 2, column.height / 2 + data.rows * rowHeight);
            tryCompare(picker.model, data.role, ((expected + data.rows) % data.count + data.count) % data.count);
        }

        function test_dismissingSaysSo() {
            const picker = openPicker();
            mouseClick(findChild(picker.contentItem, "pickerCancel"));
            compare(dismissedSpy.count, 1);
            compare(chosenSpy.count, 0);
        }
    }
}
