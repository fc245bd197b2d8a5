import QtQuick
import Quorvane.Components

// The subscription menu of one remote publication: its icon red when the
// subscription is not allowed, grey when unsubscribed, green when subscribed;
// one item, "Subscribe" or "Un-subscribe".
RemoteTrackMenuButton {
    id: root

    // 0 not allowed, 1 unsubscribed, 2 subscribed.
    property int subscription: 0

    iconColor: subscription === 0 ? Theme.red : subscription === 1 ? Theme.grey : Theme.green
    tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.SUBSCRIBE_MENU"))
    items: (TranslationProvider.revision, root.subscription === 2
            ? [{ "text": TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.UNSUBSCRIBE"), "value": false }]
            : [{ "text": TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.SUBSCRIBE"), "value": true }])
}
