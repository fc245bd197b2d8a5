import QtQuick
import Quorvane.Components

// A row filling the height: the sidebar at its fixed width, then the content
// filling the rest. The sidebar is always shown.
Item {
    id: root

    property Item sidebar
    property Item content
    property real sidebarWidth: 280

    onSidebarChanged: root.place(root.sidebar)
    onContentChanged: root.place(root.content)
    Component.onCompleted: {
        root.place(root.sidebar);
        root.place(root.content);
    }

    function place(item) {
        if (item)
            item.parent = item === root.sidebar ? sidebarArea : contentArea;
        if (item)
            item.anchors.fill = item.parent;
    }

    Item {
        id: sidebarArea

        width: root.sidebarWidth
        height: parent.height
    }

    Item {
        id: contentArea

        x: root.sidebarWidth
        width: parent.width - root.sidebarWidth
        height: parent.height
    }
}
