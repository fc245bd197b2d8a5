/*
 * Builds the tray icon with its menu and keeps both in step with the desktop's colours and the
 * language. The constructor wires the entries and clicks but shows nothing; `start` subscribes to
 * changes, fills in icon and texts through `refresh`, and only then shows the icon. Later changes
 * take the same way through `refresh`, which also stops failures. Clicks leave as signals for the
 * owner to act on.
 */
#include "shell/system_tray.h"

#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "shell/desktop_color_scheme.h"
#include "shell/shell_log.h"

#include <QAction>
#include <QIcon>
#include <QImageReader>
#include <QMenu>

namespace {

const QString darkDesktopIcon = QStringLiteral("assets/quorvane-tray-dark.svg");
const QString lightDesktopIcon = QStringLiteral("assets/quorvane-tray-light.svg");

// The text stays empty until `applyLabels` sets it; the key becomes the object name, which
// identifies the entry in every language.
QAction *addEntry(QMenu &menu, const QString &key)
{
    QAction *action = menu.addAction(QString());
    action->setObjectName(key);
    return action;
}

} // namespace

SystemTray::SystemTray(DesktopColorScheme &colorScheme, TranslationProvider &translations, QObject *parent)
    : QObject(parent)
    , m_colorScheme(colorScheme)
    , m_translations(translations)
    , m_menu(std::make_unique<QMenu>())
    , m_trayIcon(new QSystemTrayIcon(this))
{
    m_showAction = addEntry(*m_menu, QStringLiteral("show_app"));
    m_menu->addSeparator()->setEnabled(false);
    m_exitAction = addEntry(*m_menu, QStringLiteral("exit_app"));
    connect(m_showAction, &QAction::triggered, this, &SystemTray::showRequested);
    connect(m_exitAction, &QAction::triggered, this, &SystemTray::exitRequested);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &SystemTray::onActivated);
    // The tray host shows it on hover and as the item's title.
    m_trayIcon->setToolTip(QStringLiteral("Quorvane"));
}

// Defined here because the header only declares QMenu, and destroying `m_menu` needs the full
// type.
SystemTray::~SystemTray() = default;

void SystemTray::start()
{
    if (m_started)
        return;
    // The flag keeps a second call from connecting `refresh` twice.
    m_started = true;
    connect(&m_colorScheme, &DesktopColorScheme::changed, this, &SystemTray::refresh);
    connect(&m_translations, &TranslationProvider::translationsChanged, this, &SystemTray::refresh);
    refresh();
    // The icon does not take ownership of the menu; `m_menu` keeps it alive.
    m_trayIcon->setContextMenu(m_menu.get());
    m_trayIcon->show();
}

void SystemTray::refresh()
{
    // This runs as a slot, and exceptions must not pass through Qt's signal delivery. An icon that
    // fails also skips the labels for this round.
    try {
        applyIcon();
        applyLabels();
    } catch (...) {
        DebugOutput::write(shellLog(), QStringLiteral("Error initializing system tray: ") +
                                           describeError(std::current_exception()));
    }
}

void SystemTray::applyIcon()
{
    const QString path = AppPaths::assetPath(m_colorScheme.isDark() ? darkDesktopIcon : lightDesktopIcon);
    QImageReader reader(path);
    // QIcon reports no error for an unreadable file, so the reader checks first. Throwing here
    // leaves the previous icon and `m_iconPath` in place.
    if (!reader.canRead())
        throw Exception(QStringLiteral("cannot read the icon ") + path + QStringLiteral(": ") +
                        reader.errorString());
    m_trayIcon->setIcon(QIcon(path));
    m_iconPath = path;
}

void SystemTray::applyLabels()
{
    m_showAction->setText(m_translations.text(QStringLiteral("GENERAL.SYSTEM_TRAY_SHOW")));
    m_exitAction->setText(m_translations.text(QStringLiteral("GENERAL.SYSTEM_TRAY_EXIT")));
}

void SystemTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Opening the context menu, a double click and a middle click arrive with other reasons and
    // are ignored.
    if (reason == QSystemTrayIcon::Trigger)
        emit showRequested();
}
