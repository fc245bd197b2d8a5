#pragma once

#include "core/logger.h"
#include "core/state_holder.h"
#include "lan/lan_session_event.h"
#include "lan/lan_session_state.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

class NetbirdCliService;

// The state holder of the virtual LAN and the screens' only way to start and
// end a session: it fetches the match's setup key when the request has none,
// hands the request to the driver and mirrors every driver publication into
// one LanSessionState. A disconnect returns it to the initial state.
//
// A disconnect while the key is being fetched wins: the fetched key is then
// dropped and the driver never sees the request.
class LanSessionBloc : public StateHolder<LanSessionState, LanSessionEvent> {
    Q_OBJECT

public:
    // The match's setup key from the service, or none.
    using KeySource = std::function<QCoro::Task<std::optional<QString>>(QString matchId)>;

    explicit LanSessionBloc(std::shared_ptr<NetbirdCliService> driver, QObject *parent = nullptr);
    LanSessionBloc(std::shared_ptr<NetbirdCliService> driver, KeySource keySource, QObject *parent = nullptr);
    ~LanSessionBloc() override;

    void close() override;
    NetbirdCliService &driver() const { return *m_driver; }
    Logger &logger() { return m_logger; }

    Q_INVOKABLE void connectToMatch(const QString &matchId) { add(LanSessionConnect{{}, {matchId, {}}}); }
    Q_INVOKABLE void disconnectSession() { add(LanSessionDisconnect{}); }

private:
    QCoro::Task<> onConnect(LanSessionConnect event, Publisher publisher);
    QCoro::Task<> onDisconnect(LanSessionDisconnect event, Publisher publisher);
    QCoro::Task<> onStatusUpdated(LanSessionStatusUpdated event, Publisher publisher);
    void follow(LanConnectionState state, QList<NetbirdPeerInfo> peers, std::optional<QString> statusMessage);

    std::shared_ptr<NetbirdCliService> m_driver;
    KeySource m_keySource;
    Logger m_logger;
    QList<QMetaObject::Connection> m_subscriptions;
    quint64 m_disconnects = 0;
};
