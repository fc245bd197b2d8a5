/*
 * Receives the desktop's D-Bus calls and passes them to DesktopApplicationService, along with the
 * launch's activation token. Calls that can't be met are answered with a D-Bus error through
 * refuse, which needs the original message to address its reply.
 */
#include "shell/desktop_application_adaptor.h"

#include "core/link_arguments.h"
#include "shell/desktop_application_service.h"

#include <algorithm>
#include <utility>

// The service is also the QObject parent, as Qt requires of an adaptor, so it deletes the adaptor
// and m_service stays valid for the adaptor's life.
DesktopApplicationAdaptor::DesktopApplicationAdaptor(DesktopApplicationService *service, QDBusConnection bus)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
    , m_bus(std::move(bus))
{
}

namespace {

// The token of the launch that asked (freedesktop.org's desktop entries, "D-Bus
// Activation": "activation-token" on Wayland, "desktop-startup-id" on X11).
QString activationTokenOf(const QVariantMap &platformData)
{
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    return token.isEmpty() ? platformData.value(QStringLiteral("desktop-startup-id")).toString() : token;
}

bool isTooLong(const QString &uri)
{
    // Each UTF-16 unit takes at least one byte in UTF-8, so the first test settles huge texts
    // without converting them. The second catches the rest: "é" is one unit but two bytes.
    return uri.size() > LinkArguments::maxLinkBytes || uri.toUtf8().size() > LinkArguments::maxLinkBytes;
}

} // namespace

void DesktopApplicationAdaptor::Activate(const QVariantMap &platform_data)
{
    m_service->activate(activationTokenOf(platform_data));
}

void DesktopApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &platform_data,
                                     const QDBusMessage &call)
{
    // Checked before anything is opened, so one overlong link refuses the whole call.
    if (std::any_of(uris.cbegin(), uris.cend(), isTooLong)) {
        refuse(call, QDBusError::InvalidArgs,
               QStringLiteral("A link is longer than %1 bytes.").arg(LinkArguments::maxLinkBytes));
        return;
    }
    // The predicate does the opening itself, and count_if visits every link, so a refused one
    // doesn't hold back those after it.
    const auto refused = std::count_if(uris.cbegin(), uris.cend(),
                                       [this](const QString &uri) { return !m_service->open(uri); });
    // With one of three links refused, two open, the application is activated and the caller still
    // gets the error. An empty list does neither, as 0 is not less than 0.
    if (refused < uris.size())
        m_service->activate(activationTokenOf(platform_data));
    if (refused > 0)
        refuse(call, QDBusError::InvalidArgs,
               QStringLiteral("Only quorvane: links open in this application."));
}

void DesktopApplicationAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &,
                                               const QDBusMessage &call)
{
    refuse(call, QDBusError::NotSupported, QStringLiteral("This application has no actions."));
}

void DesktopApplicationAdaptor::refuse(const QDBusMessage &call, QDBusError::ErrorType error,
                                       const QString &text)
{
    // Keeps Qt from sending its own normal reply when the slot returns, so the error sent below is
    // the only answer.
    call.setDelayedReply(true);
    m_bus.send(call.createErrorReply(error, text));
}
