import QtQuick
import QtWebEngine

// The room's one browser page, made by the room client while a room is
// joined and removed with it. It fills the window; the room page's tiles
// leave holes where the page draws each video.
WebEngineView {
    id: root

    required property QtObject client

    anchors.fill: parent
    url: root.client.pageUrl
    webChannel: root.client.channel
    settings.playbackRequiresUserGesture: false
    settings.javascriptCanOpenWindows: false
    backgroundColor: "transparent"

    profile: WebEngineProfile {
        storageName: "room"
        offTheRecord: false
        persistentStoragePath: root.client.profilePath
    }

    onNavigationRequested: request => {
        if (root.client.allowsNavigation(request.url))
            request.accept();
        else
            request.reject();
    }
    onFeaturePermissionRequested: (securityOrigin, feature) => {
        const names = {};
        names[WebEngineView.MediaAudioCapture] = "audio";
        names[WebEngineView.MediaVideoCapture] = "video";
        names[WebEngineView.MediaAudioVideoCapture] = "audio-video";
        names[WebEngineView.DesktopVideoCapture] = "desktop";
        names[WebEngineView.DesktopAudioVideoCapture] = "desktop-audio";
        root.grantFeaturePermission(securityOrigin, feature, root.client.permits(securityOrigin, names[feature] || ""));
    }
    onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => root.client.consoleLine(message)
    onNewWindowRequested: request => {}
}
