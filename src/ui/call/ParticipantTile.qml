import QtQuick
import Quorvane.Components
import Quorvane.Call

// One tile: the participant's video (shown through from the web surface),
// else the profile picture, else the placeholder; the speaking border on
// camera tiles; the waveform; the remote menus and the badge at the bottom.
// In a rounded frame, the fill, the picture and the border are rounded to it
// themselves: a clip is rectangular, and a mask needs shaders.
Item {
    id: root

    required property VideoRoomView room
    // The tile's row of the room's tile model.
    property var entry
    // The corner radius of the frame around the tile; the video is rounded to it.
    property real cornerRadius: 0

    readonly property bool showsVideo: root.entry ? root.entry.showsVideo : false

    Rectangle {
        objectName: "tileFill"
        anchors.fill: parent
        visible: !root.showsVideo
        radius: root.cornerRadius
        color: Theme.authCard
    }

    ParticipantUser {
        id: participantUser

        identity: root.entry ? root.entry.identity : ""
    }

    RoomVideoSlot {
        objectName: "tileVideo"
        anchors.fill: parent
        visible: root.showsVideo
        publicationSid: root.showsVideo ? root.entry.videoSid : ""
        cornerRadius: root.cornerRadius
    }

    Image {
        id: picture

        objectName: "tilePicture"
        anchors.fill: parent
        visible: !root.showsVideo && participantUser.known && participantUser.image !== "" && status !== Image.Error
        source: {
            if (!participantUser.known || participantUser.image === "")
                return "";
            if (root.cornerRadius <= 0)
                return Images.net(participantUser.image);
            const ratio = Screen.devicePixelRatio;
            return Images.netFramed(participantUser.image, Math.round(root.width * ratio), Math.round(root.height * ratio),
                                    root.cornerRadius * ratio);
        }
        fillMode: root.cornerRadius > 0 ? Image.Stretch : Image.PreserveAspectCrop
        asynchronous: true
    }

    NoVideoWidget {
        objectName: "tilePlaceholder"
        anchors.fill: parent
        visible: !root.showsVideo && !picture.visible
    }

    Rectangle {
        objectName: "speakingBorder"
        anchors.fill: parent
        visible: root.entry ? root.entry.speakingBorder : false
        radius: root.cornerRadius
        color: Theme.transparent
        border.width: 5
        border.color: Theme.speakingBorder
    }

    SoundWaveformWidget {
        anchors.fill: parent
        anchors.margins: 10
        visible: root.entry ? root.entry.showsWaveform : false
        publicationSid: visible ? root.entry.audioSid : ""
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Far enough in that the badge's own corners stay inside rounded ones.
        anchors.margins: Math.ceil(root.cornerRadius * (1 - Math.SQRT1_2))

        RemoteTrackMenus {
            width: parent.width
            visible: root.entry ? !root.entry.isLocal : false
            room: root.room
            entry: root.entry
        }

        AtomParticipantInfo {
            width: parent.width
            user: participantUser
            participantName: root.entry ? root.entry.participantName : ""
            identity: root.entry ? root.entry.identity : ""
            audioAvailable: root.entry ? root.entry.audioAvailable : false
            quality: root.entry ? root.entry.quality : 0
            screenShare: root.entry ? root.entry.isScreenShare : false
            encrypted: root.entry ? root.entry.encrypted : false
        }
    }
}
