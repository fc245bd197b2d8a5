#include "updater/native/start_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int callTimeoutMs = 3000;

} // namespace

StartNotice::~StartNotice()
{
    withdraw();
}

uint StartNotice::notify(const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    call << QStringLiteral("Quorvane") << uint(0) << QString() << QStringLiteral("Quorvane update") << body
         << QStringList() << QVariantMap() << int(0);
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    return reply.isValid() ? reply.value() : 0;
}

void StartNotice::slowStart(const QString &version)
{
    if (m_id == 0)
        m_id = notify(QStringLiteral("Version %1 is taking longer than usual to start. The update is being "
                                     "checked: if the new version does not open, the previous one will "
                                     "open by itself.")
                          .arg(version));
}

void StartNotice::startedDuringCheck(const QString &version)
{
    notify(QStringLiteral("Quorvane is being updated to version %1 and will open by itself in a moment.")
               .arg(version));
}

void StartNotice::withdraw()
{
    if (m_id == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    call << m_id;
    QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    m_id = 0;
}
