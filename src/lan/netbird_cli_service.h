#pragma once

#include "core/logger.h"
#include "lan/daemon_client.h"
#include "lan/lan_connection_state.h"
#include "lan/lan_session_info.h"
#include "lan/netbird_peer_info.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include <sys/types.h>

// The one driver of the virtual LAN: it installs the VPN client and the helper
// daemon from the assets, makes sure the daemon runs (starting it through
// pkexec, which asks for administrator authentication), asks it to connect with
// the match's setup key, follows its status stream, recovers a dropped stream
// and disconnects on request. Its state, peer list and translated progress text
// are published through the three signals; ip and error are read by listeners
// when one of them fires.
//
// Safety rules beyond the daemon's protocol: the match id must be one safe path
// segment and the setup key of the service's form, both checked before anything
// is kept or sent; only programs whose path their trusted owner (root in
// production) alone can change are handed to the daemon; every call goes over a
// connection whose daemon end belongs to the expected owner (root); the key never
// reaches a log, and the daemon's texts are redacted before they are logged.
// A failure is kept as the translation key of what the person reads; its detail
// goes to the log only. A disconnect supersedes a running attempt: the
// attempt stops after its next step and, when its Connect already succeeded,
// sends Disconnect itself.
class NetbirdCliService : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString daemonAddress = DaemonClient::defaultAddress;
        QString pkexecProgram = QStringLiteral("/usr/bin/pkexec");
        int readinessPolls = 30;
        std::chrono::milliseconds pollInterval{1000};
        // Empty: the bundle's asset directory and the user's application-support folder.
        QString assetDirectory;
        QString applicationSupportDirectory;
        // Owner of the daemon's end of every connection, and owner of the programs handed to it.
        uid_t daemonOwner = 0;
        uid_t programOwner = 0;
        // How long a session may wait for the network before the attempt fails.
        std::chrono::milliseconds networkTimeout{60000};
        std::chrono::milliseconds recoveryDelay{2000};
        // Empty: the LAN driver module the client ships; otherwise that module file.
        QString driverModule;
    };

    static constexpr std::chrono::milliseconds pingDeadline{1000};
    static constexpr std::chrono::milliseconds connectDeadline{40000};
    static constexpr std::chrono::milliseconds disconnectDeadline{5000};
    static constexpr int strikeLimit = 3;

    explicit NetbirdCliService(QObject *parent = nullptr);
    explicit NetbirdCliService(Options options, QObject *parent = nullptr);
    ~NetbirdCliService() override;

    static bool isSafeMatchId(const QString &matchId);
    static bool isWellFormedSetupKey(const QString &setupKey);

    // True when the attempt got as far as the status stream, or was ignored
    // because a session is already running or starting; false when it failed.
    QCoro::Task<bool> connectToLanSession(LanSessionInfo info);
    // Never fails.
    QCoro::Task<> disconnect();
    // Removes every per-match configuration folder (at logout).
    void removeStoredConfigurations();

    LanConnectionState currentState() const { return m_state; }
    const std::optional<QString> &ip() const { return m_ip; }
    const QList<NetbirdPeerInfo> &peers() const { return m_peers; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &binaryPath() const { return m_binaryPath; }
    Logger &logger() { return m_logger; }
    const Options &options() const { return m_options; }

    // The folders the driver writes to.
    QString binaryFolder() const;
    QString configurationFolder() const;

signals:
    void stateChanged(LanConnectionState state);
    void peersChanged(const QList<NetbirdPeerInfo> &peers);
    void statusMessageChanged(const std::optional<QString> &message);

private:
    struct Programs {
        QString vpnClient;
        QString daemon;
    };

    void updateState(LanConnectionState state);
    void updateStatusMessage(const std::optional<QString> &key);
    void setError(const QString &text);
    // The person reads the text of `key`; `detail` goes to the log.
    void fail(const QString &key, const QString &detail = {});
    bool superseded(quint64 attempt) const { return attempt != m_attempt; }

    Programs extractBinaries();
    QString trustedProgram(const QString &extracted, const QString &asset) const;
    QString prepareConfigurationFolder(const QString &matchId);
    void removeConfigurationFolder(const QString &matchId);
    QString redacted(const QString &daemonText) const;

    QCoro::Task<bool> connectSteps(LanSessionInfo info, quint64 attempt);
    QCoro::Task<bool> pingReady(bool logFailure);
    QCoro::Task<bool> ensureDaemonRunning(QString daemonPath, quint64 attempt);
    QCoro::Task<bool> pollDaemonReady(quint64 attempt);
    QCoro::Task<> sendStrayDisconnect();

    void subscribeToStatus();
    void dropSubscription();
    void handleReport(const DaemonStatusReport &report);
    void handleStreamEnd(const QString &error);
    QCoro::Task<> handleStreamDrop(quint64 attempt);
    void failWaitingAttempt(const QString &key, const QString &detail = {});

    Options m_options;
    Logger m_logger;
    // The daemon's client, made (and its driver module loaded) at the first call.
    DaemonClient &client();

    std::unique_ptr<DaemonClient> m_client;
    // Why the driver module could not be loaded, once the client was made without it.
    std::optional<QString> m_driverFailure;
    std::unique_ptr<DaemonStatusStream> m_subscription;
    QTimer m_networkTimer;
    LanConnectionState m_state = LanConnectionState::disconnected;
    std::optional<QString> m_ip;
    QList<NetbirdPeerInfo> m_peers;
    std::optional<QString> m_error;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_binaryPath;
    // The match and setup key of the running attempt, for its folder and for redaction.
    QString m_matchId;
    QString m_setupKey;
    int m_strikes = 0;
    // Counts attempts and disconnects; a step of an older attempt sees a newer value.
    quint64 m_attempt = 0;
};
