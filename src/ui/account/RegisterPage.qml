pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Account
import Quorvane.Components

// Sign-up in two steps on a horizontal pager: the account details, verified
// with the service, then the platforms. The pager stays on step two only while
// step one is verified: a swipe there before springs back. Wider than 800 it
// sits in the auth card and cannot be dragged.
Item {
    id: root

    property real windowWidth: Window.width
    readonly property bool desktop: root.windowWidth > 800
    readonly property alias controller: controller
    readonly property alias currentIndex: pager.currentIndex

    objectName: "registerPage"

    RegisterController {
        id: controller

        onVerified: pager.animateTo(1, 500)
    }

    OrganismDesktopAuthLayout {
        anchors.fill: parent
        visible: root.desktop

        Item {
            id: cardSlot

            anchors.fill: parent
        }
    }

    Item {
        id: compactSlot

        anchors.fill: parent
    }

    Flickable {
        id: pager

        property int currentIndex: 0

        function animateTo(index, duration) {
            slide.stop();
            pager.currentIndex = index;
            slide.to = index * pager.width;
            slide.duration = duration;
            slide.start();
        }

        objectName: "registerPager"
        parent: root.desktop ? cardSlot : compactSlot
        anchors.fill: parent
        interactive: !root.desktop
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: 2 * width
        contentHeight: height
        clip: true

        onWidthChanged: pager.contentX = pager.currentIndex * pager.width
        onMovementEnded: {
            const index = Math.round(pager.contentX / pager.width);
            pager.animateTo(index !== 0 && !controller.stepOneVerified ? 0 : index, 300);
        }

        NumberAnimation {
            id: slide

            target: pager
            property: "contentX"
            easing.type: Easing.InOutQuad
        }

        // Not a Row: a Row closes up over the step that hides.
        Item {
            width: 2 * pager.width
            height: pager.height

            PagerPage {
                objectName: "registerStepOne"
                width: pager.width
                height: pager.height
                pager: pager
                current: pager.currentIndex === 0
                sliding: slide.running || pager.moving

                Row {
                    anchors.fill: parent

                    OrganismAuthBranding {
                        visible: root.desktop
                        width: visible ? parent.width * 5 / 11 : 0
                        height: parent.height
                    }

                    Flickable {
                        id: stepOne

                        readonly property int padding: root.desktop ? 32 : 8

                        width: root.desktop ? parent.width * 6 / 11 : parent.width
                        height: parent.height
                        contentWidth: width
                        contentHeight: Math.max(height, registerForm.implicitHeight + 2 * stepOne.padding + (root.desktop ? 0 : 20))
                        clip: true

                        SequentialAnimation on opacity {
                            PropertyAction {
                                value: 0
                            }
                            PauseAnimation {
                                duration: 500
                            }
                            NumberAnimation {
                                to: 1
                                duration: Theme.fadeMs
                                easing.type: Easing.OutCubic
                            }
                        }

                        OrganismRegisterForm {
                            id: registerForm

                            controller: root.controller
                            x: stepOne.padding
                            y: Math.max(stepOne.padding + (root.desktop ? 0 : 20), (stepOne.height - implicitHeight) / 2)
                            width: stepOne.width - 2 * stepOne.padding
                        }
                    }
                }
            }

            PagerPage {
                objectName: "registerStepTwo"
                x: pager.width
                width: pager.width
                height: pager.height
                pager: pager
                current: pager.currentIndex === 1
                sliding: slide.running || pager.moving

                OrganismSelectPlatform {
                    anchors.fill: parent
                    padding: root.desktop ? 32 : 0
                    controller: root.controller
                    opacity: pager.currentIndex === 1 ? 1 : 0
                    onBackRequested: {
                        controller.clearStepOne();
                        pager.animateTo(0, 300);
                    }

                    Behavior on opacity {
                        NumberAnimation {
                            duration: Theme.fadeMs
                        }
                    }
                }
            }
        }
    }
}
