/*
 * Shows and closes desktop notifications through blocking calls on the session bus, keeping the
 * ids it has to close later. An id of 0 stands for no notice throughout, which is also how a
 * failed call is passed on. The object's own notice and the adopted ones are closed together by
 * withdraw, at the latest on destruction.
 */
#include "updater/native/start_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int callTimeoutMs = 3000;

} // namespace

StartNotice::~StartNotice()
{
    withdraw();
}

uint StartNotice::notify(const QString &body, uint replaces)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The order and types follow the Notify call: name, replaced id, icon, summary, body, actions,
    // hints, timeout. A timeout of 0 means the notice does not expire by itself.
    call << QStringLiteral("Quorvane") << replaces << QString() << QStringLiteral("Quorvane update") << body
         << QStringList() << QVariantMap() << int(0);
    // Holds the caller for up to three seconds if the service does not answer.
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    return reply.isValid() ? reply.value() : 0;
}

void StartNotice::slowStart(const QString &version)
{
    // After a failed attempt the id is still 0, so the next call tries again.
    if (m_id == 0)
        m_id = notify(QStringLiteral("Version %1 is taking longer than usual to start. The update is being "
                                     "checked: if the new version does not open, the previous one will "
                                     "open by itself.")
                          .arg(version));
}

uint StartNotice::startedDuringCheck(const QString &version, uint replaces)
{
    return notify(
        QStringLiteral("Quorvane is being updated to version %1 and will open by itself in a moment.")
            .arg(version),
        replaces);
}

void StartNotice::adopt(uint id)
{
    // An id closed before is not adopted again, so the same id can be offered repeatedly.
    if (id != 0 && !m_adopted.contains(id) && !m_withdrawn.contains(id))
        m_adopted << id;
}

void StartNotice::close(uint id)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
}

void StartNotice::withdraw()
{
    if (m_id != 0)
        close(m_id);
    m_id = 0;
    // The list is emptied as it is taken, so a later withdraw does not close these ids again.
    for (const uint id : std::exchange(m_adopted, {})) {
        close(id);
        m_withdrawn << id;
    }
}

void StartNotice::withdrawShown(uint id)
{
    if (id != 0)
        close(id);
}
