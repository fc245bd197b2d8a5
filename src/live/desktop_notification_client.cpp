#include "live/desktop_notification_client.h"

#include "core/app_paths.h"
#include "core/failures.h"
#include "core/private_folder.h"
#include "models/shown_text.h"

#include <QCoreApplication>
#include <QCoroDBus>
#include <QCoroSignal>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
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

#include <algorithm>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// How long the end of the process waits for the server to confirm its closes.
constexpr int quitTimeoutMs = 2000;
// How long a Notify call stays open for a late answer after the client gave up
// waiting for it, so that the notification it raised can still be closed.
constexpr int lateAnswerLimitMs = 10 * 60 * 1000;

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
    , m_watcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    qDBusRegisterMetaType<NotificationImage>();
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopNotificationClient::onServerChanged);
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
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &DesktopNotificationClient::withdrawAll);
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

// The unique bus name that owns the service now; empty when none does.
QCoro::Task<QString> DesktopNotificationClient::currentServer()
{
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    message << service;
    const QDBusPendingReply<QString> reply = co_await m_bus.asyncCall(message);
    co_return reply.isError() ? QString() : reply.value();
}

// A call addressed to the unique name of a server that has gone fails with
// one of these instead of reaching whichever server owns the service now.
bool DesktopNotificationClient::isGone(const QDBusError &error)
{
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// A replacement goes to the server that gave the id it replaces, never to the
// service's name, which may belong to another server by the time it arrives.
QDBusMessage DesktopNotificationClient::notifyMessage(const QString &destination, uint replaces,
                                                      const NotificationContent &content, bool markup) const
{
    QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry},
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(content.urgency))},
    };
    if (!content.category.isEmpty())
        hints.insert(QStringLiteral("category"), content.category);
    if (content.image)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(*content.image));
    const QString label = content.actionLabel.isEmpty() ? m_defaultActionLabel : content.actionLabel;

    auto message = QDBusMessage::createMethodCall(destination, path, interface, QStringLiteral("Notify"));
    const QString plainBody = ShownText::cut(content.body, bodyLimit);
    const QString body = markup ? plainBody.toHtmlEscaped() : plainBody;
    message << applicationName() << replaces << content.appIcon << ShownText::cut(content.title, titleLimit)
            << body << QStringList{QStringLiteral("default"), label} << hints << int(-1);
    return message;
}

QDBusMessage DesktopNotificationClient::closeMessage(const Shown &shown)
{
    auto message =
        QDBusMessage::createMethodCall(shown.server, path, interface, QStringLiteral("CloseNotification"));
    message << shown.serviceId;
    return message;
}

QCoro::Task<bool> DesktopNotificationClient::awaitTurn(int id)
{
    QPointer<DesktopNotificationClient> self(this);
    Turns &turns = m_turns[id];
    const quint64 ticket = turns.issued++;
    if (turns.serving == ticket)
        co_return true;
    // A timer of its own that fires once: a signal that every ended turn
    // emitted would reach a waiter twice when two turns end before it resumes,
    // and resume it a second time.
    QTimer gate;
    gate.setSingleShot(true);
    turns.gates.insert(ticket, &gate);
    co_await qCoro(&gate, &QTimer::timeout);
    co_return !self.isNull();
}

// The next call waiting for the id resumes from the event loop, never inside
// the call that ends.
void DesktopNotificationClient::endTurn(int id)
{
    const auto turns = m_turns.find(id);
    if (turns == m_turns.end())
        return;
    if (++turns->serving == turns->issued) {
        m_turns.erase(turns);
        return;
    }
    if (QTimer *gate = turns->gates.take(turns->serving))
        gate->start(0);
}

DesktopNotificationClient::TurnEnd::~TurnEnd()
{
    if (client)
        client->endTurn(id);
}

QCoro::Task<> DesktopNotificationClient::show(int id, NotificationContent content)
{
    QPointer<DesktopNotificationClient> self(this);
    Turns &turns = m_turns[id];
    const quint64 ticket = turns.issued;
    const bool waits = turns.serving != ticket;
    if (waits) {
        turns.waitingTicket = ticket;
        turns.waitingShow = std::move(content);
    }
    if (!co_await awaitTurn(id))
        co_return;
    const TurnEnd turnEnd{self, id};
    if (waits) {
        Turns &current = m_turns[id];
        if (current.waitingTicket != ticket || !current.waitingShow)
            co_return;
        content = std::move(*current.waitingShow);
        current.waitingShow.reset();
    }
    co_await showNow(id, std::move(content));
}

QCoro::Task<> DesktopNotificationClient::cancel(int id)
{
    QPointer<DesktopNotificationClient> self(this);
    if (!co_await awaitTurn(id))
        co_return;
    const TurnEnd turnEnd{self, id};
    co_await cancelNow(id);
}

QCoro::Task<> DesktopNotificationClient::showNow(int id, NotificationContent content)
{
    QPointer<DesktopNotificationClient> self(this);
    const bool markup = co_await bodyIsMarkup();
    if (!self)
        co_return;
    // The message is built before the co_await: g++ 12 miscompiles a
    // conditional expression in the awaited operand.
    const bool replacing = m_shown.contains(id);
    const Shown replaced = m_shown.value(id);
    const QDBusMessage message = replacing
                                     ? notifyMessage(replaced.server, replaced.serviceId, content, markup)
                                     : notifyMessage(service, 0, content, markup);
    std::optional<QDBusMessage> answer = co_await notifyWithin(message);
    if (replacing && answer && isGone(QDBusPendingReply<uint>(*answer).error()) && self) {
        m_shown.remove(id);
        const QDBusMessage fresh = notifyMessage(service, 0, content, markup);
        answer = co_await notifyWithin(fresh);
    }
    if (!self)
        co_return;
    if (!answer) {
        // The notification the server may still raise is closed once its id comes.
        m_shown.remove(id);
        saveRecord();
        throw Exception(QStringLiteral("Notify failed: no answer within %1 ms").arg(m_answerLimit.count()));
    }
    const QDBusPendingReply<uint> reply = *answer;
    if (reply.isError())
        failWith(QStringLiteral("Notify"), reply.error());
    if (!self)
        co_return;
    m_shown.insert(id, Shown{reply.value(), content.payload, reply.reply().service(), ++m_nextSequence});
    saveRecord();
}

// The server's answer, or none when it has not come within the limit; an id
// that comes after that is closed at once, as no caller waits for it any more.
QCoro::Task<std::optional<QDBusMessage>> DesktopNotificationClient::notifyWithin(QDBusMessage message)
{
    QPointer<DesktopNotificationClient> self(this);
    QPointer<QDBusPendingCallWatcher> watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(message, lateAnswerLimitMs), this);
    if (!watcher->isFinished())
        co_await qCoro(watcher.data(), &QDBusPendingCallWatcher::finished, m_answerLimit);
    if (!self || !watcher)
        co_return std::nullopt;
    if (watcher->isFinished()) {
        const QDBusMessage answer = watcher->reply();
        watcher->deleteLater();
        co_return answer;
    }
    connect(watcher.data(), &QDBusPendingCallWatcher::finished, this, &DesktopNotificationClient::closeLate);
    co_return std::nullopt;
}

void DesktopNotificationClient::closeLate(QDBusPendingCallWatcher *late)
{
    const QDBusPendingReply<uint> reply = *late;
    late->deleteLater();
    if (!reply.isError())
        m_bus.asyncCall(closeMessage(Shown{reply.value(), {}, reply.reply().service()}));
}

QCoro::Task<> DesktopNotificationClient::cancelNow(int id)
{
    const auto found = m_shown.constFind(id);
    if (found == m_shown.cend())
        co_return;
    const Shown shown = *found;
    m_shown.remove(id);
    saveRecord();
    const QDBusPendingReply<> reply = co_await m_bus.asyncCall(closeMessage(shown));
    if (reply.isError() && !isGone(reply.error()))
        failWith(QStringLiteral("CloseNotification"), reply.error());
}

QCoro::Task<> DesktopNotificationClient::cancelAll()
{
    QPointer<DesktopNotificationClient> self(this);
    // With those still on their way to the server.
    QList<int> ids = m_shown.keys();
    for (auto it = m_turns.cbegin(); it != m_turns.cend(); ++it) {
        if (!ids.contains(it.key()))
            ids.append(it.key());
    }
    for (const int id : std::as_const(ids)) {
        if (!self)
            co_return;
        co_await cancel(id);
    }
}

QCoro::Task<> DesktopNotificationClient::withdrawEarlierRun()
{
    if (m_earlier.isEmpty())
        co_return;
    QPointer<DesktopNotificationClient> self(this);
    const QString server = co_await currentServer();
    if (!self)
        co_return;
    const QList<Recorded> earlier = std::exchange(m_earlier, {});
    saveRecord();
    for (const Recorded &recorded : earlier) {
        if (recorded.shown.server == server)
            co_await m_bus.asyncCall(closeMessage(recorded.shown));
    }
}

void DesktopNotificationClient::withdrawAll()
{
    QList<std::pair<int, QDBusPendingCall>> closes;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        closes.append({it.key(), m_bus.asyncCall(closeMessage(*it), quitTimeoutMs)});
    for (auto &[id, call] : closes) {
        call.waitForFinished();
        if (!call.isError() || isGone(call.error()))
            m_shown.remove(id);
    }
    saveRecord();
}

std::optional<uint> DesktopNotificationClient::serviceIdOf(int id) const
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend())
        return std::nullopt;
    return shown->serviceId;
}

std::optional<int> DesktopNotificationClient::idOfService(uint serviceId, const QString &server) const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->serviceId == serviceId && it->server == server)
            return it.key();
    }
    return std::nullopt;
}

void DesktopNotificationClient::onActionInvoked(uint serviceId, const QString &action,
                                                const QDBusMessage &signal)
{
    if (action != QLatin1String("default"))
        return;
    if (const auto id = idOfService(serviceId, signal.service()))
        emit activated(m_shown.value(*id).payload);
}

void DesktopNotificationClient::onNotificationClosed(uint serviceId, uint, const QDBusMessage &signal)
{
    if (const auto id = idOfService(serviceId, signal.service())) {
        m_shown.remove(*id);
        saveRecord();
    }
}

// The server that gave the remembered ids has ended or handed the service on.
void DesktopNotificationClient::onServerChanged(const QString &, const QString &, const QString &newOwner)
{
    m_bodyMarkup.reset();
    const auto otherServer = [&newOwner](const Shown &shown) { return shown.server != newOwner; };
    const qsizetype forgotten = m_shown.removeIf([&](QHash<int, Shown>::iterator entry) {
        return otherServer(entry.value());
    }) + m_earlier.removeIf([&](const Recorded &entry) { return otherServer(entry.shown); });
    if (forgotten > 0)
        saveRecord();
}

// A record without the server's name comes from a client that did not keep
// it: its ids cannot be told from another server's and are dropped.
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
        const QString server = entry.value(QStringLiteral("server")).toString();
        if (!id.isDouble() || !serviceId.isDouble() || server.isEmpty())
            continue;
        m_earlier.append(Recorded{id.toInt(), Shown{uint(serviceId.toInteger()), {}, server}});
        if (m_earlier.size() == recordLimit)
            break;
    }
}

// The record says which notifications this user has on screen, so it is
// readable by the user alone and lives in a folder of the user's own; without
// one it stays in memory. Its size is bounded whatever arrives: the newest
// entries of this run, then those of the earlier one, `recordLimit` in all.
void DesktopNotificationClient::saveRecord() const
{
    QString problem;
    if (!PrivateFolder::ensure(QFileInfo(m_recordPath).absolutePath(), &problem))
        return;
    QList<Recorded> newest;
    newest.reserve(m_shown.size());
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        newest.append(Recorded{it.key(), *it});
    std::sort(newest.begin(), newest.end(), [](const Recorded &left, const Recorded &right) {
        return left.shown.sequence > right.shown.sequence;
    });
    newest.append(m_earlier);
    QJsonArray entries;
    for (const Recorded &recorded : std::as_const(newest).first(std::min(recordLimit, newest.size())))
        entries.append(QJsonObject{{QStringLiteral("id"), recorded.id},
                                   {QStringLiteral("serviceId"), qint64(recorded.shown.serviceId)},
                                   {QStringLiteral("server"), recorded.shown.server}});
    QSaveFile file(m_recordPath);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    file.commit();
}
