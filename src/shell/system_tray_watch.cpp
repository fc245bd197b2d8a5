/*
 * Merges what the session bus and the X11 display say about trays into one availability flag.
 * Changes from either side end in `decide`, which settles on a road at most once and from then on
 * follows that road alone. The bus is asked asynchronously, so open questions are counted and each
 * answer is matched to the watcher's owner at the time of asking.
 */
#include "shell/system_tray_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSystemTrayIcon>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

SystemTrayWatch::SystemTrayWatch(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { onOwnerChanged(newOwner); });
    connect(&m_xembed, &XEmbedTrayWatch::presentChanged, this, &SystemTrayWatch::decide);
}

void SystemTrayWatch::start()
{
    if (m_started)
        return;
    m_started = true;
    // A host that registers after its watcher (the panel's tray plugin
    // loading late) says so with this signal.
    m_bus.connect(watcherService, watcherPath, watcherInterface,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(lookAtWatcher()));
    m_xembed.start();
    lookAtWatcher();
}

void SystemTrayWatch::onOwnerChanged(const QString &newOwner)
{
    // Answers still under way now carry an old count and are dropped: one asked at count 0 no
    // longer matches once this makes it 1. The host flag belonged to the old owner, so it goes
    // too.
    ++m_owners;
    m_hostRegistered = false;
    if (newOwner.isEmpty())
        decide();
    else
        lookAtWatcher();
}

void SystemTrayWatch::lookAtWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // While this is above zero, `decide` does not settle on XEmbed, since a status-notifier host
    // may still be reported.
    ++m_looking;
    auto *reply = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, owners = m_owners](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                // Counted down before the check for a stale answer; otherwise a dropped answer
                // would keep XEmbed ruled out for good.
                --m_looking;
                // The answer of a watcher that has gone or been replaced since.
                if (owners != m_owners)
                    return decide();
                const QDBusPendingReply<QDBusVariant> answer = *finished;
                // An error reply, such as when no watcher is on the bus, counts as no host.
                m_hostRegistered = answer.isValid() && answer.value().variant().toBool();
                decide();
            });
}

// Qt's own look, once it can find the road it is to keep (see the header).
void SystemTrayWatch::decide()
{
    if (m_road == Road::undecided) {
        if (m_hostRegistered)
            m_road = Road::statusNotifier;
        else if (m_looking == 0 && m_xembed.present())
            m_road = Road::xembed;
        else
            return setAvailable(false);
    }
    // The other road no longer matters here: once on the status notifier, a lost host means no
    // tray even if an XEmbed tray is present.
    const bool trayThere = m_road == Road::statusNotifier ? m_hostRegistered : m_xembed.present();
    // The order matters: Qt is asked only if `trayThere` holds, because its first answer fixes its
    // own road.
    setAvailable(trayThere && QSystemTrayIcon::isSystemTrayAvailable());
}

void SystemTrayWatch::setAvailable(bool available)
{
    if (available == m_available)
        return;
    // Stored before the signal, so a slot that calls `available()` reads the new value.
    m_available = available;
    emit availableChanged(available);
}
