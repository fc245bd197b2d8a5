import QtQuick
import Quorvane.Components
import Quorvane.Services

// The match duration: 5 to 60 minutes in steps of 5, showing and setting what
// MatchMinutesCubit holds.
MoleculeDropdownFormField {
    id: root

    fieldName: "minutes"
    prefixIcon: "schedule"
    appearanceDelayMs: 0
    entries: {
        const choices = [];
        for (let minutes = 5; minutes <= 60; minutes += 5)
            choices.push({
                "value": minutes,
                "text": minutes + " min"
            });
        return choices;
    }
    initialValue: MatchMinutesCubit.minutes
    onActivated: value => MatchMinutesCubit.updateMinutes(value)
}
