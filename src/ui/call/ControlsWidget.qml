import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// The room's control bar: microphone, audio output, camera, camera position,
// screen share and leave, wrapping onto further lines when narrow.
Item {
    id: root

    objectName: "controlsWidget"
    implicitHeight: bar.implicitHeight + 30

    ControlBarView {
        id: controls
    }

    // Toasts stand above the bar while it shows instead of hiding its buttons.
    ToastClearance {
        anchors.fill: parent
    }

    Flow {
        id: bar

        anchors.centerIn: parent
        width: Math.min(implicitWidthOfButtons, parent.width - 30)
        spacing: 5

        readonly property real implicitWidthOfButtons: 6 * 46 + 2 * 31 + 5 * 5

        Row {
            objectName: "microphoneButton"

            ControlButton {
                visible: controls.audioInputs.length === 0
                active: !controls.microphoneMuted
                activeIcon: "mic"
                inactiveIcon: "mic_off"
                accent: Theme.green
                tooltip: (TranslationProvider.revision, controls.microphoneMuted
                          ? TranslationProvider.text("LIVE_ROOM.CONTROLS.UNMUTE_MIC")
                          : TranslationProvider.text("LIVE_ROOM.CONTROLS.MUTE_MIC"))
                onTapped: controls.toggleMicrophone()
            }
            SplitControlButton {
                visible: controls.audioInputs.length > 0
                active: !controls.microphoneMuted
                activeIcon: "mic"
                inactiveIcon: "mic_off"
                accent: Theme.green
                tooltip: (TranslationProvider.revision, controls.microphoneMuted
                          ? TranslationProvider.text("LIVE_ROOM.CONTROLS.UNMUTE_MIC")
                          : TranslationProvider.text("LIVE_ROOM.CONTROLS.MUTE_MIC"))
                devices: controls.audioInputs
                selectedId: controls.selectedAudioInput
                onTapped: controls.toggleMicrophone()
                onDeviceChosen: deviceId => controls.selectDevice("audioinput", deviceId)
            }
        }
        ControlButton {
            objectName: "audioOutputButton"
            visible: controls.audioOutputs.length > 0
            active: false
            activeIcon: "volume_up"
            inactiveIcon: "volume_up"
            accent: Theme.blue
            tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.SELECT_AUDIO_OUTPUT"))
            onTapped: outputMenu.openAbove(this)

            DeviceMenu {
                id: outputMenu

                devices: controls.audioOutputs
                selectedId: controls.selectedAudioOutput
                accent: Theme.blue
                onChosen: deviceId => controls.selectDevice("audiooutput", deviceId)
            }
        }
        Row {
            objectName: "cameraButton"

            ControlButton {
                visible: controls.videoInputs.length === 0
                active: controls.cameraEnabled
                activeIcon: "videocam"
                inactiveIcon: "videocam_off"
                accent: Theme.purple
                tooltip: (TranslationProvider.revision, controls.cameraEnabled
                          ? TranslationProvider.text("LIVE_ROOM.CONTROLS.DISABLE_CAM")
                          : TranslationProvider.text("LIVE_ROOM.CONTROLS.ENABLE_CAM"))
                onTapped: controls.toggleCamera()
            }
            SplitControlButton {
                visible: controls.videoInputs.length > 0
                active: controls.cameraEnabled
                activeIcon: "videocam"
                inactiveIcon: "videocam_off"
                accent: Theme.purple
                tooltip: (TranslationProvider.revision, controls.cameraEnabled
                          ? TranslationProvider.text("LIVE_ROOM.CONTROLS.DISABLE_CAM")
                          : TranslationProvider.text("LIVE_ROOM.CONTROLS.ENABLE_CAM"))
                devices: controls.videoInputs
                selectedId: controls.selectedVideoInput
                onTapped: controls.toggleCamera()
                onDeviceChosen: deviceId => controls.selectDevice("videoinput", deviceId)
            }
        }
        ControlButton {
            objectName: "cameraPositionButton"
            active: false
            activeIcon: controls.cameraBack ? "camera_rear" : "camera_front"
            inactiveIcon: activeIcon
            accent: Theme.blue
            tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.TOGGLE_CAM"))
            onTapped: controls.toggleCameraPosition()
        }
        ControlButton {
            objectName: "screenShareButton"
            active: controls.sharingScreen
            activeIcon: "monitor"
            inactiveIcon: "monitor"
            accent: Theme.orangeAccent
            tooltip: (TranslationProvider.revision, controls.sharingScreen
                      ? TranslationProvider.text("LIVE_ROOM.CONTROLS.STOP_SCREEN_SHARE")
                      : TranslationProvider.text("LIVE_ROOM.CONTROLS.SHARE_SCREEN"))
            onTapped: controls.sharingScreen ? controls.stopScreenShare() : picker.open()
        }
        Rectangle {
            objectName: "leaveButton"
            width: 46
            height: 46
            radius: 23
            color: Theme.withAlpha(Theme.red, 0.85)

            AtomIcon {
                anchors.centerIn: parent
                name: "call_end"
                size: 20
                color: Theme.white
                font.capitalization: Font.MixedCase
            }
            MouseArea {
                anchors.fill: parent
                onClicked: leaveDialog.open()
            }
            HoverHandler {
                id: leaveHover
            }
            ToolTip.visible: leaveHover.hovered
            ToolTip.text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.LEAVE_CALL"))
        }
    }


    DisconnectDialog {
        id: leaveDialog

        onAnswered: leave => {
            if (leave)
                controls.leave();
        }
    }

    ScreenPickerDialog {
        id: picker

        screens: controls.screens
        onPicked: sourceId => controls.shareScreen(sourceId)
    }
}
