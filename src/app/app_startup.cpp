#include "app/app_startup.h"

#include "api/session_services.h"
#include "app/locator_registration.h"
#include "app/shell_hooks.h"
#include "app/updater_startup.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "core/secure_store.h"
#include "core/uncaught_error.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "live/local_notifications_service.h"
#include "live/notification_click_handler.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "shell/error_reporter.h"
#include "shell/navigation_breadcrumbs.h"
#include "shell/reconnect_reloader.h"
#include "shell/router.h"
#include "shell/sentry_talker_observer.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "shell/session_token.h"
#include "shell/shell_log.h"
#include "shell/system_tray.h"
#include "state/user/known_profile.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/button_key_activation.h"
#include "ui/components/button_press_action.h"
#include "ui/components/form_field_accessible.h"
#include "ui/components/framed_file_provider.h"
#include "ui/components/keyboard_use.h"
#include "ui/components/network_image_provider.h"
#include "ui/components/tinted_icon_provider.h"
#include "ui/components/toasts.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/dialogs/updater_slot.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

void AppStartup::prepareBrowserEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

AppStartup::AppStartup(StartupOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_logger(shellLog(), QStringLiteral("startup"))
    , m_engine(std::make_unique<QQmlApplicationEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    NetworkImageProvider::install(*m_engine);
    TintedIconProvider::install(*m_engine);
    FramedFileProvider::install(*m_engine);
    FormFieldAccessible::install();
    ButtonPressAction::install();
    new ButtonKeyActivation(this);
    // Watches the input from the first key on, before any view asks.
    KeyboardUse::instance();
    m_logger.addObserver(std::make_shared<SentryTalkerObserver>());
    // The root view's type compiles on the engine's loader thread while the
    // start waits for the single instance, the configuration, the update
    // check and the keyring: the window then only builds its objects.
    compileInBackground(QUrl(m_options.rootView));
}

AppStartup::~AppStartup()
{
    endSessionWork();
    m_rootViewTypes.clear();
    m_engine.reset();
    m_notificationClicks.reset();
    ServiceLocator::instance().clear();
}

// What outlives the client in the process ends with it, so that nothing of this
// run reaches a later start in the same process: the live channel (held by the
// session services as well as the locator) disconnects, work begun in the
// session gives up, and an open alert or toast goes with the window.
void AppStartup::endSessionWork()
{
    if (auto *channel = ServiceLocator::instance().find<SocketsService>())
        channel->stop();
    SessionServices::setLiveChannel(nullptr);
    SessionLifetime::instance().endCurrent();
    Alerts::instance().close();
    Toasts::instance().clear();
}

int AppStartup::exec()
{
    // The sequence starts inside the event loop, so that an early exit status reaches it.
    QTimer::singleShot(0, this, [this] {
        QCoro::connect(run(), this, [](std::optional<int> exitStatus) {
            if (exitStatus)
                QCoreApplication::exit(*exitStatus);
        });
    });
    return QCoreApplication::exec();
}

QCoro::Task<std::optional<int>> AppStartup::run()
{
    followTray(false);
    if (!co_await m_instance.ensureSingleInstance(m_logger, m_options.openRoute))
        co_return 0;
    connect(&m_instance, &SingleInstanceService::knocked, &m_window, &WindowController::reveal);
    // Only the first instance owns the bus name: a later one has knocked and ended.
    connect(&m_desktop, &DesktopApplicationService::activated, &m_window, &WindowController::revealWithToken);
    m_desktopName = m_desktop.claimName();
    // Read ahead, so that the session's step and the first route find it in memory.
    m_tokenRead = readStoredToken();
    auto deviceLocale = LocaleSettings::instance().useDeviceLocale();
    try {
        Configuration::instance().load(m_options.configurationPath);
        Configuration::instance().value(QStringLiteral("API_URL"));
    } catch (const Exception &error) {
        std::fprintf(stderr, "Quorvane cannot start: %s\n", error.what());
        co_return 1;
    }
    co_await deviceLocale;
    m_updater = UpdaterStartup::createController(
        m_logger, [this] { m_window.exitApplication(); }, &m_startConfirmation);

    serviceLocatorInit();
    cubitServiceLocatorInit();
    registerRouter();
    // Before the first route, whose breadcrumb and timing it keeps.
    startErrorReporting();
    decideFirstRoute();
    registerShellHooks();
    servicesLocatorInit();
    ServiceLocator::instance().registerSingleton(std::make_shared<ReconnectReloader>());
    updaterLocatorInit(m_updater);
    co_await UpdaterStartup::awaitStartupCheck(m_updater, &m_startConfirmation);
    SessionServices::setDesktopNotifications(LocalNotificationsService::shared());

    co_await startSessionServices();
    logVersionAndLocale();

    co_await firstRouteDecided();
    if (!loadRootView())
        co_return 1;
    startTray();
    connect(m_window.window(), &QQuickWindow::frameSwapped, &m_startConfirmation,
            &StartConfirmation::firstFrameShown, Qt::SingleShotConnection);
    connect(m_window.window(), &QQuickWindow::frameSwapped, this, &AppStartup::offerUpdateDialogs,
            Qt::SingleShotConnection);
    connect(&m_window, &WindowController::cameIntoView, this, [] {
        if (auto *channel = ServiceLocator::instance().find<SocketsService>())
            channel->windowCameIntoView();
    });
    m_window.showFirstTime();
    connect(&m_instance, &SingleInstanceService::routeRequested, this,
            [this](const QString &route) { router().go(route); });
    connect(&m_desktop, &DesktopApplicationService::routeRequested, this,
            [this](const QString &route) { router().go(route); });
    m_desktop.deliver();
    co_return std::nullopt;
}

void AppStartup::compileInBackground(const QUrl &view)
{
    m_rootViewTypes.push_back(
        std::make_unique<QQmlComponent>(m_engine.get(), view, QQmlComponent::Asynchronous));
}

QCoro::Task<> AppStartup::readStoredToken()
{
    try {
        co_await SecureStore().read(QStringLiteral("token"));
    } catch (...) {
        // The session's own read meets the failure again and decides.
    }
}

// The first route follows the stored session and is decided while the
// update check and the session's services start, so that the window's first
// frame is its page: its frame and page compile on the loader thread as soon
// as it is known.
void AppStartup::decideFirstRoute()
{
    connect(&router(), &Router::locationChanged, this, &AppStartup::compileFirstPage,
            Qt::SingleShotConnection);
    router().start(m_options.openRoute.isEmpty() ? QStringLiteral("/") : m_options.openRoute);
}

// The frame as the root view's frame loader chooses it.
void AppStartup::compileFirstPage()
{
    const Router &first = router();
    const QString frame = first.notFound()  ? QStringLiteral("NotFoundPage.qml")
                          : first.inShell() ? QStringLiteral("SignedInFrame.qml")
                                            : QStringLiteral("GuestFrame.qml");
    compileInBackground(QUrl(m_options.rootView).resolved(QUrl(frame)));
    if (!first.pageUrl().isEmpty())
        compileInBackground(QUrl(first.pageUrl()));
}

QCoro::Task<> AppStartup::firstRouteDecided()
{
    if (router().entries().isEmpty())
        co_await qCoro(&router(), &Router::locationChanged);
}

// The update dialogs come after the window's first frame: most runs never
// show them, and a decision the update check asks for waits that long.
void AppStartup::offerUpdateDialogs()
{
    UpdaterSlot::instance().setController(m_updater.get());
}

QCoro::Task<> AppStartup::startSessionServices()
{
    try {
        co_await m_tokenRead;
        const auto token = co_await getToken();
        if (!token)
            co_return;
        co_await showKnownProfile();
        QCoro::connect(startNotificationsThenChannel(SessionLifetime::instance().current()), this, [] {});
    } catch (...) {
        logSessionServicesFailure(std::current_exception());
    }
}

// A stored session frames its first page with the last known profile at once,
// whether or not the service answers; the home then asks the service for it.
QCoro::Task<> AppStartup::showKnownProfile()
{
    const std::optional<User> known = co_await KnownProfile().read();
    if (known)
        ServiceLocator::instance().get<UserBloc>().add(ShowKnownProfile{{}, *known});
}

// The desktop notifications start while the window loads instead of holding it
// back (a notification server answers in its own time, a missing one after
// the bus gives up on starting it), and the live channel 300 ms after them:
// what the first pages send meanwhile waits in the channel until it connects.
// A logout or the client's stop in between leaves it stopped.
QCoro::Task<> AppStartup::startNotificationsThenChannel(quint64 session)
{
    QPointer<AppStartup> self(this);
    try {
        co_await LocalNotificationsService::instance().initialize();
    } catch (...) {
        if (self)
            logSessionServicesFailure(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    m_logger.debug(QStringLiteral("Service initialized, waiting for login to start"));
    co_await QCoro::sleepFor(300ms);
    if (self && SessionLifetime::instance().isCurrent(session))
        backgroundService().start();
}

void AppStartup::logSessionServicesFailure(std::exception_ptr error)
{
    m_logger.error(QStringLiteral("Error initializing service: ") + describeError(error));
}

void AppStartup::logVersionAndLocale()
{
    m_logger.debug(QStringLiteral("Current app version: ") + QCoreApplication::applicationVersion());
    m_logger.debug(QStringLiteral("Current locale: ") + TranslationProvider::instance().languageCode());
}

bool AppStartup::loadRootView()
{
    m_engine->load(QUrl(m_options.rootView));
    m_rootViewTypes.clear();
    const auto roots = m_engine->rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) {
        std::fprintf(stderr, "Quorvane cannot start: the main window could not be built\n");
        return false;
    }
    m_window.attach(window);
    return true;
}

Router &AppStartup::router()
{
    return ServiceLocator::instance().get<Router>();
}

void AppStartup::registerRouter()
{
    auto router = std::make_shared<Router>(&getToken);
    router->addObserver(std::make_shared<NavigationBreadcrumbs>());
    connect(router.get(), &Router::resetLinkWhileSignedIn, this, [] {
        Toasts::instance().show(
            Toasts::Plain,
            TranslationProvider::instance().text(QStringLiteral("RECOVER_PASSWORD.SIGNED_IN_SIGN_OUT_FIRST")),
            6000);
    });
    ServiceLocator::instance().registerSingleton(std::move(router));
}

void AppStartup::registerShellHooks()
{
    auto hooks = std::make_shared<ShellHooks>(router(), m_window);
    m_notificationClicks =
        std::make_unique<NotificationClickHandler>(LocalNotificationsService::instance(), *hooks);
    ServiceLocator::instance().registerSingleton<LiveShellHooks>(std::move(hooks));
}

void AppStartup::startErrorReporting()
{
    auto &reporter = ErrorReporter::instance();
    reporter.init({Configuration::instance().valueOr(QStringLiteral("SENTRY_DSN"), {}),
                   QCoreApplication::applicationVersion(),
                   {},
                   std::nullopt});
    reporter.installProcessHooks();
    setUncaughtErrorHandler(
        [](std::exception_ptr error) { ErrorReporter::instance().reportUncaught(error); });
}

// The tray may come with a panel that starts after the client, and go with
// it: the icon shows whenever the desktop has a tray.
void AppStartup::startTray()
{
    connect(&m_trayWatch, &SystemTrayWatch::availableChanged, this, &AppStartup::followTray);
    m_trayWatch.start();
}

// Without a tray nothing could bring a hidden window back, so closing the
// window hides it only while there is one, and a window hidden in the tray
// shows again when the tray goes (the panel ended or restarts).
void AppStartup::followTray(bool available)
{
    m_window.setCloseGuard(available);
    QGuiApplication::setQuitOnLastWindowClosed(!available);
    if (!available && m_window.window() && !m_window.window()->isVisible())
        m_window.reveal();
    if (!available || m_tray)
        return;
    m_colorScheme.start();
    m_tray = std::make_unique<SystemTray>(m_colorScheme, TranslationProvider::instance());
    connect(m_tray.get(), &SystemTray::showRequested, &m_window, &WindowController::reveal);
    connect(m_tray.get(), &SystemTray::exitRequested, &m_window, &WindowController::exitApplication);
    m_tray->start();
}
