#include "live/desktop_notification_client.h"

#include "core/app_paths.h"
#include "core/failures.h"
#include "core/private_folder.h"

#include <QCoreApplication>
#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QString applicationName()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

[[noreturn]] void failWith(const QString &what, const QDBusError &error)
{
    throw Exception(QStringLiteral("%1 failed: %2 %3").arg(what, error.name(), error.message()));
}

} // namespace

DesktopNotificationClient::DesktopNotificationClient(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<NotificationImage>();
}

// Never a shared folder such as /tmp: another user could create it first.
QString DesktopNotificationClient::defaultRecordPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString base = runtime.isEmpty() ? AppPaths::applicationSupportDirectory() : runtime;
    return base + QStringLiteral("/quorvane/shown-notifications.json");
}

void DesktopNotificationClient::initialize(const QString &defaultActionLabel, const QString &recordPath)
{
    if (m_initialized)
        return;
    m_initialized = true;
    m_defaultActionLabel = defaultActionLabel;
    m_recordPath = recordPath;
    loadRecord();
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

QCoro::Task<QStringList> DesktopNotificationClient::capabilities()
{
    const auto message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    QPointer<DesktopNotificationClient> self(this);
    const QDBusPendingReply<QStringList> reply = co_await m_bus.asyncCall(message);
    if (reply.isError())
        failWith(QStringLiteral("GetCapabilities"), reply.error());
    if (self)
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    co_return reply.value();
}

// A server that cannot be asked is taken to draw markup: an escaped text on a
// plain server only looks odd, a raw one on a markup server can mislead.
QCoro::Task<bool> DesktopNotificationClient::bodyIsMarkup()
{
    if (m_bodyMarkup)
        co_return *m_bodyMarkup;
    try {
        co_await capabilities();
    } catch (const Exception &) {
        co_return true;
    }
    co_return m_bodyMarkup.value_or(true);
}

QDBusMessage DesktopNotificationClient::notifyMessage(int id, const NotificationContent &content,
                                                      bool markup) const
{
    QVariantMap hints{
        {QStringLiteral("category"), QStringLiteral("im.received")},
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(content.urgency))},
    };
    if (content.image)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(*content.image));
    const QString label = content.actionLabel.isEmpty() ? m_defaultActionLabel : content.actionLabel;
    const uint replaces = m_shown.value(id).serviceId;

    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Some servers that draw markup draw it in the summary as well.
    const auto shown = [markup](const QString &text) { return markup ? text.toHtmlEscaped() : text; };
    message << applicationName() << replaces << content.appIcon << shown(content.title) << shown(content.body)
            << QStringList{QStringLiteral("default"), label} << hints << int(-1);
    return message;
}

QCoro::Task<> DesktopNotificationClient::show(int id, NotificationContent content)
{
    QPointer<DesktopNotificationClient> self(this);
    const bool markup = co_await bodyIsMarkup();
    if (!self)
        co_return;
    const QDBusPendingReply<uint> reply = co_await m_bus.asyncCall(notifyMessage(id, content, markup));
    if (reply.isError())
        failWith(QStringLiteral("Notify"), reply.error());
    if (!self)
        co_return;
    m_shown.insert(id, Shown{reply.value(), content.payload});
    saveRecord();
}

QCoro::Task<> DesktopNotificationClient::cancel(int id)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend())
        co_return;
    const uint serviceId = shown->serviceId;
    m_shown.remove(id);
    saveRecord();
    auto message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    message << serviceId;
    const QDBusPendingReply<> reply = co_await m_bus.asyncCall(message);
    if (reply.isError())
        failWith(QStringLiteral("CloseNotification"), reply.error());
}

QCoro::Task<> DesktopNotificationClient::cancelAll()
{
    QPointer<DesktopNotificationClient> self(this);
    const QList<int> ids = m_shown.keys();
    for (const int id : ids) {
        if (!self)
            co_return;
        co_await cancel(id);
    }
}

std::optional<uint> DesktopNotificationClient::serviceIdOf(int id) const
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend())
        return std::nullopt;
    return shown->serviceId;
}

std::optional<int> DesktopNotificationClient::idOfService(uint serviceId) const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->serviceId == serviceId)
            return it.key();
    }
    return std::nullopt;
}

void DesktopNotificationClient::onActionInvoked(uint serviceId, const QString &action)
{
    if (action != QLatin1String("default"))
        return;
    if (const auto id = idOfService(serviceId))
        emit activated(m_shown.value(*id).payload);
}

void DesktopNotificationClient::onNotificationClosed(uint serviceId, uint)
{
    if (const auto id = idOfService(serviceId)) {
        m_shown.remove(*id);
        saveRecord();
    }
}

void DesktopNotificationClient::loadRecord()
{
    QString problem;
    if (!PrivateFolder::ensure(QFileInfo(m_recordPath).absolutePath(), &problem))
        return;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue id = entry.value(QStringLiteral("id"));
        const QJsonValue serviceId = entry.value(QStringLiteral("serviceId"));
        if (!id.isDouble() || !serviceId.isDouble())
            continue;
        m_shown.insert(id.toInt(),
                       Shown{uint(serviceId.toInteger()), entry.value(QStringLiteral("payload")).toString()});
    }
}

// The record holds message payloads, so it is readable by the user alone and
// lives in a folder of the user's own; without one it stays in memory.
void DesktopNotificationClient::saveRecord() const
{
    QString problem;
    if (!PrivateFolder::ensure(QFileInfo(m_recordPath).absolutePath(), &problem))
        return;
    QJsonArray entries;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        entries.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                   {QStringLiteral("serviceId"), qint64(it->serviceId)},
                                   {QStringLiteral("payload"), it->payload}});
    }
    QSaveFile file(m_recordPath);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    file.commit();
}
