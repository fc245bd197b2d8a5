/*
 * Puts an object on the session bus, claims the application's name for it and turns what callers
 * ask into Qt signals. claimName registers the object before it requests the name, so whoever
 * finds the name also finds the object behind it. A link goes through open, which checks its
 * scheme and extracts a route; m_delivering then decides whether the route is emitted or held
 * until deliver. The destructor undoes just what m_owned and m_exported record.
 */
#include "shell/desktop_application_service.h"

#include "core/application_id.h"
#include "core/logger.h"
#include "shell/desktop_application_adaptor.h"
#include "shell/startup_options.h"

#include <QCoroDBus>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace {

// RequestName's flag and replies (D-Bus specification, "Message Bus Messages").
constexpr uint doNotQueue = 4;
// The two replies that mean this connection holds the name: just granted, or held since an earlier
// request.
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QDBusMessage busCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

QDBusMessage requestName()
{
    // The flag has to travel as an unsigned integer, the type RequestName declares, which is why
    // the constants are uint.
    return busCall(QStringLiteral("RequestName"), {ApplicationId::name, doNotQueue});
}

} // namespace

DesktopApplicationService::DesktopApplicationService(Logger &logger, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_logger(logger)
    , m_bus(std::move(bus))
{
    new DesktopApplicationAdaptor(this, m_bus);
}

DesktopApplicationService::~DesktopApplicationService()
{
    if (m_owned)
        m_bus.send(busCall(QStringLiteral("ReleaseName"), {ApplicationId::name}));
    if (m_exported)
        m_bus.unregisterObject(ApplicationId::objectPath);
}

QCoro::Task<bool> DesktopApplicationService::claimName()
{
    // Skipped when an earlier call exported the object: registering an occupied path fails, and a
    // repeated claim would end here.
    if (!m_exported)
        m_exported = m_bus.registerObject(ApplicationId::objectPath, this, QDBusConnection::ExportAdaptors);
    if (!m_exported) {
        m_logger.warning(QStringLiteral("DesktopApplicationService: the bus path is taken; links come by the "
                                        "command line alone."));
        co_return false;
    }
    // The object may be destroyed while the reply is awaited, so no member is touched afterwards
    // until this pointer is checked.
    QPointer<DesktopApplicationService> self(this);
    const QDBusMessage reply = co_await m_bus.asyncCall(requestName());
    if (!self)
        co_return false;
    // A reply without arguments gives 0, which matches neither accepted outcome.
    const uint outcome = reply.arguments().value(0).toUInt();
    m_owned =
        reply.type() == QDBusMessage::ReplyMessage && (outcome == primaryOwner || outcome == alreadyOwner);
    if (!m_owned)
        m_logger.info(QStringLiteral("DesktopApplicationService: another program owns %1 on the session bus.")
                          .arg(ApplicationId::name));
    co_return m_owned;
}

bool DesktopApplicationService::open(const QString &uri)
{
    // QUrl lowers the case of the scheme, so "QUORVANE:" passes too.
    if (QUrl(uri).scheme() != QStringLiteral("quorvane")) {
        refuse(uri, QStringLiteral("it is not a quorvane: link"));
        return false;
    }
    const QString route = StartupOptions::routeOf(uri);
    if (route.isEmpty()) {
        refuse(uri, QStringLiteral("it names no location"));
        return false;
    }
    if (m_delivering)
        emit routeRequested(route);
    else
        m_heldRoutes.append(route);
    return true;
}

void DesktopApplicationService::activate(const QString &activationToken)
{
    // Before `deliver` the window is still on its way to its first showing.
    if (m_delivering)
        emit activated(activationToken);
}

void DesktopApplicationService::deliver()
{
    // Set before the loop, so that a link opened by a connected slot is emitted instead of joining
    // a list already taken.
    m_delivering = true;
    const QStringList held = std::exchange(m_heldRoutes, {});
    for (const QString &route : held)
        emit routeRequested(route);
}

// Only the scheme is named: the rest of a link may be a secret.
void DesktopApplicationService::refuse(const QString &uri, const QString &reason)
{
    // The scheme is the sender's text as well; the cut keeps the log line short.
    const QString scheme = QUrl(uri).scheme().left(32);
    m_logger.warning(QStringLiteral("DesktopApplicationService: refused a link to open (scheme \"%1\"): %2.")
                         .arg(scheme, reason));
}
