pragma Singleton
import QtQuick
import Quorvane.Components

// The connection buttons' faces by ConnectionStatus position: none 0, requestSent 1,
// requestReceived 2, partner 3, blocked 4 (no face).
QtObject {
    // The face's name as objectNames carry it ("" for blocked).
    function name(status) {
        return ["Add", "Requested", "Pending", "Messages"][status] ?? "";
    }

    function labelKey(status) {
        return ["CONNECTIONS.REQUESTS.ADD", "CONNECTIONS.REQUESTS.REQUESTED", "CONNECTIONS.REQUESTS.PENDING", "CHAT.MESSAGES"][status] ?? "";
    }

    function icon(status) {
        return ["person_add_alt", "check_circle_outline", "pending", "chat_bubble_outline"][status] ?? "";
    }

    function colour(status) {
        return [Theme.lightBlue, Theme.green, Theme.teal, Theme.teal][status] ?? Theme.transparent;
    }
}
