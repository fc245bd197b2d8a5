/*
 * Serves connect and disconnect requests and mirrors the driver into one state value. A connect
 * fetches a setup key if the event has none and then calls the driver; the driver's signals come
 * back as status events, so they reach the state through a handler like the user's requests do.
 * The connect and disconnect handlers share a counter that lets a disconnect void a key fetch
 * still under way.
 */
#include "lan/lan_session_bloc.h"

#include "api/match_service.h"
#include "lan/lan_log.h"
#include "lan/netbird_cli_service.h"

namespace {

QCoro::Task<std::optional<QString>> keyFromService(QString matchId)
{
    // A local of the coroutine, so it lives until the awaited reply is in.
    const MatchService service;
    co_return co_await service.getNetbirdKey(std::move(matchId));
}

} // namespace

LanSessionBloc::LanSessionBloc(std::shared_ptr<NetbirdCliService> driver, QObject *parent)
    : LanSessionBloc(std::move(driver), &keyFromService, parent)
{
}

LanSessionBloc::LanSessionBloc(std::shared_ptr<NetbirdCliService> driver, KeySource keySource,
                               QObject *parent)
    : StateHolder(LanSessionState{}, parent)
    , m_driver(std::move(driver))
    , m_keySource(std::move(keySource))
    , m_logger(lanLog(), QStringLiteral("LanSessionBloc"))
{
    on(&LanSessionBloc::onConnect);
    on(&LanSessionBloc::onDisconnect);
    on(&LanSessionBloc::onStatusUpdated);
    NetbirdCliService *lan = m_driver.get();
    // Each lambda takes the value its signal carries and reads the rest from the driver, so every
    // event is a full picture. The raw pointer stays valid because m_driver shares the ownership.
    m_subscriptions = {
        connect(lan, &NetbirdCliService::stateChanged, this,
                [this, lan](LanConnectionState state) { follow(state, lan->peers(), lan->statusMessage()); }),
        connect(lan, &NetbirdCliService::peersChanged, this,
                [this, lan](const QList<NetbirdPeerInfo> &peers) {
                    follow(lan->currentState(), peers, lan->statusMessage());
                }),
        connect(lan, &NetbirdCliService::statusMessageChanged, this,
                [this, lan](const std::optional<QString> &message) {
                    follow(lan->currentState(), lan->peers(), message);
                }),
    };
}

LanSessionBloc::~LanSessionBloc() = default;

void LanSessionBloc::close()
{
    // The subscriptions go first, so no driver signal adds an event to a holder that is closing.
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    StateHolderBase::close();
}

void LanSessionBloc::follow(LanConnectionState state, QList<NetbirdPeerInfo> peers,
                            std::optional<QString> statusMessage)
{
    add(LanSessionStatusUpdated{
        {}, state, m_driver->ip(), std::move(peers), m_driver->error(), std::move(statusMessage)});
}

QCoro::Task<> LanSessionBloc::onConnect(LanSessionConnect event, Publisher publisher)
{
    QString key = event.info.setupKey;
    if (key.isEmpty()) {
        // A snapshot to compare after the wait: if it was 2 and a disconnect makes it 3, the
        // fetched key is dropped.
        const quint64 disconnects = m_disconnects;
        const std::optional<QString> fetched = co_await m_keySource(event.info.matchId);
        if (publisher.isDone() || disconnects != m_disconnects)
            co_return;
        // Without a key the driver is never called. An empty fetched key passes this test and is
        // turned down by the driver's own form check.
        if (!fetched) {
            publisher.publish(publisher.state().copyWith(
                LanConnectionState::error, {.error = QStringLiteral("LAN.ERRORS.GET_KEY_FAILED")}));
            co_return;
        }
        key = *fetched;
    }
    m_logger.debug(QStringLiteral("Using the setup key for match ") + event.info.matchId);
    // Published before the driver starts, because status events carry no match id and copyWith
    // then keeps this one.
    publisher.publish(
        publisher.state().copyWith(LanConnectionState::initializing, {.matchId = event.info.matchId}));
    // A share of its own keeps the driver alive through the wait, even if this holder is destroyed
    // meanwhile.
    std::shared_ptr<NetbirdCliService> driver = m_driver;
    // A named request: GCC 12 destroys a braced temporary argument of a coroutine twice.
    LanSessionInfo request{event.info.matchId, key};
    co_await driver->connectToLanSession(std::move(request));
}

QCoro::Task<> LanSessionBloc::onDisconnect(LanSessionDisconnect, Publisher publisher)
{
    // Raised before the wait, so a connect still fetching its key notices it even when the driver
    // has nothing to disconnect.
    ++m_disconnects;
    std::shared_ptr<NetbirdCliService> driver = m_driver;
    co_await driver->disconnect();
    publisher.publish(LanSessionState{});
}

QCoro::Task<> LanSessionBloc::onStatusUpdated(LanSessionStatusUpdated event, Publisher publisher)
{
    // The peer list is always given, so an empty one clears the peers, while an absent ip, error
    // or message leaves the old value.
    publisher.publish(publisher.state().copyWith(
        event.state,
        {.ip = event.ip, .peers = event.peers, .error = event.error, .statusMessage = event.statusMessage}));
    co_return;
}
