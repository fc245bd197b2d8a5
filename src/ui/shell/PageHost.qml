import QtQuick
import Quorvane.Components
import Quorvane.Services

// Shows the router's top page and only that one: a new entry builds a new page,
// so a covered or popped page and its live queries end. A page whose QML does
// not build is replaced by the error view with the failure's text.
Item {
    id: root

    property string failure: ""

    implicitHeight: pageLoader.implicitHeight
    readonly property real entry: Router.entryId
    onEntryChanged: showTopPage()

    function showTopPage() {
        pageLoader.sourceComponent = undefined;
        root.failure = "";
        const component = Qt.createComponent(Router.pageUrl !== "" ? Router.pageUrl : Qt.resolvedUrl("PlaceholderPage.qml"));
        if (component.status === Component.Error) {
            root.failure = component.errorString();
            return;
        }
        pageLoader.sourceComponent = component;
        if (pageLoader.status === Loader.Error || !pageLoader.item)
            root.failure = component.errorString() || Router.location;
    }

    Component.onCompleted: showTopPage()

    Loader {
        id: pageLoader

        objectName: "pageLoader"
        anchors.fill: parent
        visible: root.failure === ""
    }

    Loader {
        anchors.fill: parent
        active: root.failure !== ""
        sourceComponent: ErrorView {
            details: root.failure // qmllint disable unqualified
            onReloadRequested: Router.go("/")
        }
    }
}
