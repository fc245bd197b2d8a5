pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Shell

// Every control of the shared screens kit on one window, a tab per family, for
// the gallery journey's screenshots in both languages.
ApplicationWindow {
    id: root

    readonly property int revision: TranslationProvider.revision

    function tr(key, params) {
        return root.revision, TranslationProvider.text(key, params ?? {});
    }

    objectName: "mainWindow"
    width: 1100
    height: 800
    visible: false
    color: Theme.background

    Material.theme: Material.Dark
    Material.background: Theme.background

    Form {
        id: form
    }

    header: TabBar {
        id: tabs

        TabButton {
            objectName: "galleryForms"
            text: root.tr("FORM.INPUT.NAME")
        }
        TabButton {
            objectName: "galleryAtoms"
            text: root.tr("UTILS.DETAILS")
        }
        TabButton {
            objectName: "galleryFeedback"
            text: root.tr("NOTIFICATIONS.TITLE")
        }
        TabButton {
            objectName: "galleryShell"
            text: root.tr("HEADER.HOME")
        }
    }

    StackLayout {
        anchors.fill: parent
        anchors.margins: Theme.pagePadding
        currentIndex: tabs.currentIndex

        Flickable {
            contentHeight: formsColumn.implicitHeight
            clip: true

            // Two columns, so that every control shows without scrolling.
            GridLayout {
                id: formsColumn

                width: Math.min(parent.width, 1080)
                columns: 2
                columnSpacing: Theme.spacingHuge
                rowSpacing: Theme.spacingMedium
                flow: GridLayout.TopToBottom
                rows: 5

                AtomPageHeader {
                    Layout.fillWidth: true
                    icon: "person"
                    title: root.tr("REGISTER.TITLE")
                    subtitle: root.tr("PROFILE.YOU_SUBTITLE")
                }
                MoleculeTextField {
                    Layout.fillWidth: true
                    form: form
                    fieldName: "username"
                    label: root.tr("FORM.INPUT.USERNAME")
                    prefixIcon: "person"
                    initialValue: "ana"
                    appearanceDelayMs: 0
                }
                MoleculeTextField {
                    objectName: "galleryInvalidField"
                    Layout.fillWidth: true
                    form: form
                    fieldName: "email"
                    label: root.tr("FORM.INPUT.EMAIL")
                    prefixIcon: "email"
                    initialValue: "ana@"
                    validator: value => FormValidators.email(value)
                    appearanceDelayMs: 0
                    // Shown as after a refused submit.
                    Component.onCompleted: validate()
                }
                MoleculeTextField {
                    Layout.fillWidth: true
                    form: form
                    fieldName: "password"
                    label: root.tr("FORM.INPUT.PASSWORD")
                    prefixIcon: "lock"
                    password: true
                    initialValue: "secret"
                    appearanceDelayMs: 0
                }
                MoleculeDropdownFormField {
                    Layout.fillWidth: true
                    form: form
                    fieldName: "availability"
                    label: root.tr("PROFILE.USER_PAGE.INVITATIONS.TITLE")
                    appearanceDelayMs: 0
                    entries: [
                        { value: 0, text: root.tr("PROFILE.USER_PAGE.INVITATIONS.EVERYONE") },
                        { value: 1, text: root.tr("PROFILE.USER_PAGE.INVITATIONS.PARTNERS") },
                        { value: 2, text: root.tr("PROFILE.USER_PAGE.INVITATIONS.NO") }
                    ]
                    initialValue: 1
                }
                SimpleCustomInput {
                    Layout.fillWidth: true
                    hint: root.tr("CREATE_MATCH.DATE")
                    prefixIcon: "event"
                }
                AtomSearchInput {
                    Layout.fillWidth: true
                    label: root.tr("SEARCH.SEARCH_USERS")
                    loading: true
                }
                MoleculeFormButton {
                    Layout.fillWidth: true
                    label: root.tr("LOGIN.BUTTON")
                    backgroundColor: Theme.blue
                    fadeIn: false
                }
                MoleculeFormButton {
                    Layout.fillWidth: true
                    label: root.tr("CREATE_MATCH.SUBMIT")
                    backgroundColor: Theme.pink
                    loading: true
                    fadeIn: false
                }
                RowLayout {
                    spacing: Theme.spacingMedium

                    TextButtonMolecule {
                        text: root.tr("LOGIN.FORGOT_PASSWORD")
                    }
                    TextButtonMolecule {
                        buttonStyle: "white"
                        bold: true
                        text: root.tr("LOGIN.SUB_REGISTER")
                    }
                }
            }
        }

        Flickable {
            contentHeight: atomsColumn.implicitHeight
            clip: true

            ColumnLayout {
                id: atomsColumn

                width: parent.width
                spacing: Theme.spacingLarge

                RowLayout {
                    spacing: Theme.spacingHuge

                    AnimatedLogoAtom {}
                    AtomUploadRing {
                        percentage: 57
                    }
                    AtomImageUploadZone {
                        Layout.preferredWidth: 260
                        Layout.preferredHeight: 160
                        hint: "PNG, JPG, GIF"
                    }
                    ColumnLayout {
                        AtomIcon {
                            name: "sports_esports"
                            size: 40
                        }
                        AtomStyledText {
                            text: root.tr("MATCH.STATUS.RUNNING")
                            font.pixelSize: Theme.fontHeader
                        }
                    }
                }
                CenterTitleAtom {
                    Layout.fillWidth: true
                    text: root.tr("PRESENTATION.TITLE")
                    font.pixelSize: Theme.fontPageTitle
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingLarge

                    MoleculeReportTips {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        title: root.tr("REPORTS.TIPS_TITLE")
                        tips: [root.tr("REPORTS.TIP_1"), root.tr("REPORTS.TIP_2"), root.tr("REPORTS.TIP_3"), root.tr("REPORTS.TIP_4")]
                        note: root.tr("REPORTS.PRIVACY_NOTE")
                    }
                    OrganismAuthBranding {
                        Layout.preferredWidth: 380
                        Layout.preferredHeight: 320
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
        }

        Item {
            ErrorView {
                anchors.fill: parent
                details: "TypeError: Cannot read property 'title' of undefined"
            }
        }

        Item {
            Column {
                width: Theme.sideMenuExpandedWidth
                spacing: Theme.spacingMedium

                AtomMenuButton {
                    iconName: "home"
                    label: root.tr("HEADER.HOME")
                    route: "/"
                    expanded: true
                }
                AtomMenuButton {
                    objectName: "galleryMenuEntry"
                    iconName: "chat_bubble"
                    iconColor: Theme.pink
                    label: "Chat"
                    route: "/chat"
                    badge: "9+"
                    expanded: true
                }
                MoleculeLanguageSelector {}
            }
        }
    }

    AlertDialog {}

    ToastOverlay {
        anchors.fill: parent
    }
}
