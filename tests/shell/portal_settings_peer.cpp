/*
 * The constructor only opens a bus connection; nothing answers until publish() has put the object
 * and the name on it, and the destructor takes both off again. Read and SettingChanged use the
 * same held value, so a listener that reads after a change gets what was signalled.
 */
#include "portal_settings_peer.h"

#include <QDBusConnectionInterface>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString nextConnectionName()
{
    // connectToBus returns the existing connection for a name in use, so each peer needs a new
    // name.
    static int created = 0;
    return QStringLiteral("portal-settings-peer-%1").arg(++created);
}

} // namespace

PortalSettingsPeer::PortalSettingsPeer(QVariant colorScheme, bool nested)
    : m_connectionName(nextConnectionName())
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_colorScheme(std::move(colorScheme))
    , m_nested(nested)
{
}

PortalSettingsPeer::~PortalSettingsPeer()
{
    m_bus.unregisterObject(portalPath);
    m_bus.unregisterService(portalService);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool PortalSettingsPeer::publish()
{
    // The object goes up before the name, so whoever sees the name appear can already call it.
    return m_bus.isConnected() &&
           m_bus.registerObject(portalPath, this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           m_bus.registerService(portalService);
}

void PortalSettingsPeer::change(QVariant colorScheme)
{
    m_colorScheme = std::move(colorScheme);
    emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                        QDBusVariant(m_colorScheme));
}

void PortalSettingsPeer::signalOther(const QString &group, const QString &key, QVariant value)
{
    emit SettingChanged(group, key, QDBusVariant(std::move(value)));
}

QDBusVariant PortalSettingsPeer::Read(const QString &group, const QString &key)
{
    if (group != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme")) {
        // The error is the whole answer: after sendErrorReply Qt does not send the returned value.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    if (m_nested)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
    return QDBusVariant(m_colorScheme);
}
