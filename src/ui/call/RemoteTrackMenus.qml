pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// A remote tile's menus, aligned to the end: the audio and video
// subscription menus, then the preferred frame rate and quality of the video.
Item {
    id: root

    required property VideoRoomView room
    property var entry

    readonly property bool hasAudio: root.entry ? root.entry.hasAudioPublication : false
    readonly property bool hasVideo: root.entry ? root.entry.hasVideoPublication : false

    implicitHeight: hasAudio || hasVideo ? 40 : 0

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingTiny

        RemoteTrackPublicationMenuWidget {
            objectName: "audioSubscriptionMenu"
            visible: root.hasAudio
            iconName: "volume_up"
            subscription: root.entry ? root.entry.audioSubscription : 0
            onChosen: subscribe => root.room.setSubscribed(root.entry.participantSid, root.entry.audioSid, subscribe)
        }
        RemoteTrackPublicationMenuWidget {
            objectName: "videoSubscriptionMenu"
            visible: root.hasVideo
            iconName: root.entry && root.entry.isScreenShare ? "monitor" : "videocam"
            subscription: root.entry ? root.entry.videoSubscription : 0
            onChosen: subscribe => root.room.setSubscribed(root.entry.participantSid, root.entry.videoSid, subscribe)
        }
        RemoteTrackMenuButton {
            objectName: "fpsMenu"
            visible: root.hasVideo
            iconName: "menu"
            tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.PREFERRED_FPS"))
            items: [{ "text": "30", "value": 30 }, { "text": "15", "value": 15 }, { "text": "8", "value": 8 }]
            onChosen: value => root.room.setPreferredFps(root.entry.participantSid, root.entry.videoSid, value)
        }
        RemoteTrackMenuButton {
            objectName: "qualityMenu"
            visible: root.hasVideo
            iconName: "desktop_windows"
            tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.PREFERRED_QUALITY"))
            items: (TranslationProvider.revision, [
                    { "text": TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.HIGH"), "value": "high" },
                    { "text": TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.MEDIUM"), "value": "medium" },
                    { "text": TranslationProvider.text("LIVE_ROOM.PARTICIPANT_CONTROLS.LOW"), "value": "low" }
                ])
            onChosen: value => root.room.setPreferredQuality(root.entry.participantSid, root.entry.videoSid, value)
        }
    }
}
