import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The signed-in user's square picture on the profile page. A click picks an
// image file, crops it to a square and uploads it through `editUserBloc`, with
// the progress ring over the picture while the upload runs. One click at a time.
Item {
    id: root

    // The current picture's address (UserBloc's image).
    property string imageUrl
    // The page's EditUserBloc.
    property EditUserBloc editUserBloc
    readonly property bool uploading: root.editUserBloc ? root.editUserBloc.loading : false
    readonly property int percentage: root.editUserBloc ? root.editUserBloc.percentage : 0
    readonly property alias running: upload.running

    // Cut to a disc, for a round frame; a square with rounded corners otherwise.
    property bool round: false
    readonly property real cornerRadius: root.round ? Math.min(root.width, root.height) / 2 : 10

    // The new addresses, for UserBloc's UpdateImages.
    signal uploaded(string thumb, string image)

    implicitWidth: 200
    implicitHeight: 200

    ProfilePictureUpload {
        id: upload

        editUserBloc: root.editUserBloc
        onUploaded: (thumb, image) => root.uploaded(thumb, image)
    }

    Component.onCompleted: {
        if (root.editUserBloc && root.imageUrl !== "")
            root.editUserBloc.changeImg(root.imageUrl);
    }

    Rectangle {
        id: square

        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.lightGrey

        AtomIcon {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            name: picture.status === Image.Error ? "error" : "person"
            size: 60
            color: picture.status === Image.Error ? Theme.red : Theme.grey
        }

        Image {
            id: picture

            anchors.fill: parent
            source: {
                if (!root.editUserBloc || !root.editUserBloc.hasImage || root.imageUrl === "")
                    return "";
                if (root.round)
                    return Images.netRound(root.imageUrl);
                const ratio = Screen.devicePixelRatio;
                return Images.netFramed(root.imageUrl, Math.round(root.width * ratio), Math.round(root.height * ratio), root.cornerRadius * ratio);
            }
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }

    Rectangle {
        objectName: "profilePictureUploading"
        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.black87
        visible: root.uploading

        AtomUploadRing {
            anchors.centerIn: parent
            percentage: root.percentage
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: {
            if (upload.begin())
                chooser.pick();
        }
    }

    ImageFilePicker {
        id: chooser

        dialogName: "profilePictureChooser"
        onChosen: file => cropper.openWith(file)
        onDismissed: upload.cancel()
    }

    Popup {
        id: cropper

        property url source

        function openWith(file) {
            cropper.source = file;
            cropper.open();
        }

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        // The dark theme's own dimmer is a light veil; the page goes darker instead.
        Overlay.modal: Rectangle {
            color: Theme.black54
        }
        closePolicy: Popup.CloseOnEscape
        width: 520
        height: 600
        onClosed: {
            if (upload.running && !root.uploading && !cropper.accepted)
                upload.cancel();
            cropper.accepted = false;
        }

        property bool accepted: false

        background: Rectangle {
            color: Theme.authCard
            radius: 16
        }

        Column {
            objectName: "profilePictureCrop"
            anchors.fill: parent
            spacing: Theme.spacingMedium

            Item {
                id: frame

                width: parent.width
                height: 460

                Image {
                    id: full

                    anchors.fill: parent
                    source: cropper.source
                    fillMode: Image.PreserveAspectFit
                    autoTransform: true
                }

                Rectangle {
                    id: selection

                    readonly property real sourceScale: full.paintedWidth > 0 ? full.sourceSize.width / full.paintedWidth : 1
                    readonly property real imageLeft: (full.width - full.paintedWidth) / 2
                    readonly property real imageTop: (full.height - full.paintedHeight) / 2

                    width: Math.min(full.paintedWidth, full.paintedHeight)
                    height: width
                    x: imageLeft + (full.paintedWidth - width) / 2
                    y: imageTop + (full.paintedHeight - height) / 2
                    color: Theme.transparent
                    border.width: 2
                    border.color: Theme.white

                    DragHandler {
                        xAxis.minimum: selection.imageLeft
                        xAxis.maximum: selection.imageLeft + full.paintedWidth - selection.width
                        yAxis.minimum: selection.imageTop
                        yAxis.maximum: selection.imageTop + full.paintedHeight - selection.height
                    }
                }
            }

            Row {
                anchors.right: parent.right
                spacing: Theme.spacing

                Button {
                    objectName: "profilePictureCropCancel"
                    flat: true
                    text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
                    onClicked: cropper.close()
                }

                Button {
                    objectName: "profilePictureCropAccept"
                    text: (TranslationProvider.revision, TranslationProvider.text("UTILS.ACCEPT"))
                    onClicked: {
                        const s = selection.sourceScale;
                        const area = Qt.rect(Math.round((selection.x - selection.imageLeft) * s), Math.round((selection.y - selection.imageTop) * s), Math.round(selection.width * s), Math.round(selection.height * s));
                        cropper.accepted = true;
                        cropper.close();
                        upload.cropAndUpload(cropper.source.toString(), area);
                    }
                }
            }
        }
    }
}
