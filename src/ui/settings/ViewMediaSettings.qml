pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtMultimedia
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// Camera and microphone switches and choices with the camera's live preview.
// The texts of this screen are fixed English texts, but for the word that the
// device list itself is unavailable.
Column {
    id: root

    spacing: Theme.spacingLarge

    MediaSettingsView {
        id: media

        videoSink: preview.videoSink
        shown: root.visible
    }

    AtomPageHeader {
        width: root.width
        icon: "mic_none"
        title: "Media Settings"
        accentColor: Theme.green
    }

    Column {
        id: panel

        width: Math.min(root.width, 400)
        spacing: Theme.spacingMedium

        Rectangle {
            objectName: "mediaPreview"
            width: 320
            height: 240
            radius: 8
            color: Theme.black87

            VideoOutput {
                id: preview

                objectName: "mediaPreviewVideo"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                visible: media.previewing
            }

            AtomIcon {
                objectName: "mediaPreviewOff"
                anchors.centerIn: parent
                visible: !media.previewing
                name: "videocam_off"
                size: 96
                color: Theme.white38
            }
        }

        Item {
            width: panel.width
            height: Math.max(cameraTexts.implicitHeight, cameraSwitch.implicitHeight)

            Column {
                id: cameraTexts

                width: panel.width - cameraSwitch.width - Theme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter

                Label {
                    text: "Camera:"
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontTitleSmall
                }

                Label {
                    objectName: "noCamera"
                    width: cameraTexts.width
                    wrapMode: Text.Wrap
                    visible: !media.hasCamera
                    text: media.devicesUnavailable
                          ? (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.DEVICES_UNAVAILABLE"))
                          : "No camera detected"
                    textFormat: Text.PlainText
                    color: Theme.white54
                    font.pixelSize: Theme.fontLabel
                }
            }

            Switch {
                id: cameraSwitch

                objectName: "cameraSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: media.hasCamera
                checked: media.enableVideo && media.hasCamera
                onToggled: {
                    media.setVideoEnabled(checked);
                    checked = Qt.binding(() => media.enableVideo && media.hasCamera);
                }
            }
        }

        ComboBox {
            id: cameraList

            objectName: "cameraList"
            width: panel.width
            visible: media.enableVideo && media.hasCamera
            model: media.cameras
            textRole: "label"
            currentIndex: media.selectedCamera
            displayText: currentIndex < 0 ? "Select Camera" : currentText
            onActivated: index => media.chooseCamera(index)
            delegate: PlainComboBoxEntry {
                box: cameraList
            }
        }

        Item {
            width: panel.width
            height: Math.max(microphoneTexts.implicitHeight, microphoneSwitch.implicitHeight)

            Column {
                id: microphoneTexts

                width: panel.width - microphoneSwitch.width - Theme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter

                Label {
                    text: "Microphone:"
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontTitleSmall
                }

                Label {
                    objectName: "noMicrophone"
                    width: microphoneTexts.width
                    wrapMode: Text.Wrap
                    visible: !media.hasMicrophone
                    text: media.devicesUnavailable
                          ? (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.DEVICES_UNAVAILABLE"))
                          : "No microphone detected"
                    textFormat: Text.PlainText
                    color: Theme.white54
                    font.pixelSize: Theme.fontLabel
                }
            }

            Switch {
                id: microphoneSwitch

                objectName: "microphoneSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: media.hasMicrophone
                checked: media.enableAudio && media.hasMicrophone
                onToggled: {
                    media.setAudioEnabled(checked);
                    checked = Qt.binding(() => media.enableAudio && media.hasMicrophone);
                }
            }
        }

        ComboBox {
            id: microphoneList

            objectName: "microphoneList"
            width: panel.width
            visible: media.enableAudio && media.hasMicrophone
            model: media.microphones
            textRole: "label"
            currentIndex: media.selectedMicrophone
            displayText: currentIndex < 0 ? "Select Microphone" : currentText
            onActivated: index => media.chooseMicrophone(index)
            delegate: PlainComboBoxEntry {
                box: microphoneList
            }
        }
    }
}
