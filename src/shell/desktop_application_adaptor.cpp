#include "shell/desktop_application_adaptor.h"

#include "shell/desktop_application_service.h"

#include <algorithm>
#include <utility>

DesktopApplicationAdaptor::DesktopApplicationAdaptor(DesktopApplicationService *service, QDBusConnection bus)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
    , m_bus(std::move(bus))
{
}

void DesktopApplicationAdaptor::Activate(const QVariantMap &)
{
    m_service->activate();
}

void DesktopApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &, const QDBusMessage &call)
{
    const auto refused = std::count_if(uris.cbegin(), uris.cend(),
                                       [this](const QString &uri) { return !m_service->open(uri); });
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
    call.setDelayedReply(true);
    m_bus.send(call.createErrorReply(error, text));
}
