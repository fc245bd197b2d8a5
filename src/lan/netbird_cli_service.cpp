/*
 * Drives one virtual LAN session from request to teardown: it installs the programs, gets the
 * daemon running, asks it to connect and then follows its status stream. connectSteps does the
 * start, the stream's signals carry the session on, and disconnect or a failure ends it. The
 * methods share m_state and the counter m_attempt, which a new attempt, a disconnect and a failed
 * wait each raise. A coroutine keeps its own number and, after a wait, checks that the object
 * still exists and that its attempt has not been superseded before it goes on.
 */
#include "lan/netbird_cli_service.h"

#include "api/redaction.h"
#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "lan/binary_extractor.h"
#include "lan/daemon_driver_library.h"
#include "lan/lan_log.h"
#include "lan/trusted_file_check.h"

#include <QCoroTimer>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString pingReadyStatus = QStringLiteral("ok");
const QString vpnClientAsset = QStringLiteral("bin/linux/netbird");
const QString daemonAsset = QStringLiteral("bin/linux/quorvane-daemon");
// Daemon texts are shown and logged: one line, bounded.
constexpr qsizetype daemonTextLimit = 300;

// Keys of the failures a person reads; what went wrong in detail goes to the log.
const QString daemonNotStarted = QStringLiteral("LAN.ERRORS.DAEMON_NOT_STARTED");
const QString daemonConnectFailed = QStringLiteral("LAN.ERRORS.DAEMON_CONNECT_FAILED");
const QString serviceLost = QStringLiteral("LAN.ERRORS.SERVICE_LOST");
const QString recoveryFailed = QStringLiteral("LAN.ERRORS.RECOVERY_FAILED");
const QString networkNotUp = QStringLiteral("LAN.ERRORS.NETWORK_NOT_UP");
const QString networkTimedOut = QStringLiteral("LAN.ERRORS.NETWORK_TIMED_OUT");
const QString startFailed = QStringLiteral("LAN.ERRORS.START_FAILED");
const QString invalidMatchId = QStringLiteral("LAN.ERRORS.INVALID_MATCH_ID");
const QString invalidSetupKey = QStringLiteral("LAN.ERRORS.INVALID_SETUP_KEY");
const QString driverUnavailable = QStringLiteral("LAN.ERRORS.DRIVER_UNAVAILABLE");

// A running disconnect is not listed, so a new attempt may begin during it; the disconnect then
// notices that it was superseded and leaves the state alone.
bool blocksNewAttempt(LanConnectionState state)
{
    switch (state) {
    case LanConnectionState::connecting:
    case LanConnectionState::authenticating:
    case LanConnectionState::waitingForNetwork:
    case LanConnectionState::extractingBinary:
    case LanConnectionState::startingDaemon:
    case LanConnectionState::connected:
        return true;
    default:
        return false;
    }
}

// Rethrows the stored exception to sort it by type, so a catch-all block gets a text without
// repeating these handlers.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Turns an empty field of a report into none, so a peer record never holds a blank address or
// name.
std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The detail goes in under the value name "error"; an entry that does not take exactly that name
// gives an empty text.
QString translated(const QString &key, const QString &error)
{
    return TranslationProvider::instance().text(key, {{QStringLiteral("error"), error}});
}

} // namespace

// One path segment of letters, digits, "_" and "-": a match id never names another folder.
bool NetbirdCliService::isSafeMatchId(const QString &matchId)
{
    // Anchored at both ends, so "a/b", ".." and an empty id all fail, and so does an id of 65
    // characters.
    static const QRegularExpression safe(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return safe.match(matchId).hasMatch();
}

// The form the service issues: letters, digits and "-", never a leading "-",
// so that no key can read as an option of a command the daemon builds.
bool NetbirdCliService::isWellFormedSetupKey(const QString &setupKey)
{
    // The first character is matched apart from up to 127 more, so a key has 1 to 128 characters.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9-]{0,127}")));
    return form.match(setupKey).hasMatch();
}

NetbirdCliService::NetbirdCliService(QObject *parent)
    : NetbirdCliService(Options(), parent)
{
}

NetbirdCliService::NetbirdCliService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_logger(lanLog(), QStringLiteral("NetbirdCliService"))
{
    m_networkTimer.setSingleShot(true);
    // Bounds the wait for the network. If the timer fires in a state other than the two waiting
    // ones, failWaitingAttempt does nothing.
    connect(&m_networkTimer, &QTimer::timeout, this, [this] { failWaitingAttempt(networkTimedOut); });
}

NetbirdCliService::~NetbirdCliService() = default;

QString NetbirdCliService::binaryFolder() const
{
    // An empty option selects the application's own support folder.
    const QString support = m_options.applicationSupportDirectory.isEmpty()
                                ? AppPaths::applicationSupportDirectory()
                                : m_options.applicationSupportDirectory;
    return support + QStringLiteral("/bin");
}

QString NetbirdCliService::configurationFolder() const
{
    const QString support = m_options.applicationSupportDirectory.isEmpty()
                                ? AppPaths::applicationSupportDirectory()
                                : m_options.applicationSupportDirectory;
    return support + QStringLiteral("/netbird");
}

void NetbirdCliService::updateState(LanConnectionState state)
{
    // A repeated state is dropped, so listeners hear of real changes only.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void NetbirdCliService::updateStatusMessage(const std::optional<QString> &key)
{
    // Translated at this moment, so a later change of language does not alter the stored message.
    m_statusMessage = key ? std::optional<QString>(TranslationProvider::instance().text(*key)) : std::nullopt;
    emit statusMessageChanged(m_statusMessage);
}

void NetbirdCliService::setError(const QString &text)
{
    // The error is stored first, because the signals sent below make the session holder read it
    // from the driver.
    m_error = text;
    updateStatusMessage(std::nullopt);
    updateState(LanConnectionState::error);
}

void NetbirdCliService::fail(const QString &key, const QString &detail)
{
    // The detail goes to the log alone, masked and shortened; listeners get just the translation
    // key.
    if (!detail.isEmpty())
        m_logger.error(translated(QStringLiteral("NETBIRD_CLI.ERROR_CONNECT_GENERIC"), redacted(detail)));
    // Listeners see two changes, first error and then disconnected. Ending in disconnected lets a
    // new attempt start at once and makes a later disconnect() return without work.
    setError(key);
    updateState(LanConnectionState::disconnected);
}

QString NetbirdCliService::redacted(const QString &daemonText) const
{
    QString text = daemonText;
    // Masked before the text is cut: a key lying across the limit would otherwise lose its end, no
    // longer match and leave its first part readable. The test for an empty key is needed because
    // replacing an empty string would put the mask around every character.
    if (!m_setupKey.isEmpty())
        text.replace(m_setupKey, Redaction::mask);
    text = text.simplified();
    // A text of 450 characters becomes its first 300 and the ellipsis, 301 in all.
    if (text.size() > daemonTextLimit)
        text = text.left(daemonTextLimit) + QStringLiteral("…");
    return text;
}

QCoro::Task<bool> NetbirdCliService::connectToLanSession(LanSessionInfo info)
{
    // A call during an attempt or a running session changes nothing and still answers true, even
    // when it names another match.
    if (blocksNewAttempt(m_state)) {
        m_logger.debug(QStringLiteral("[NetBird] Already connected or connecting. Ignored."));
        co_return true;
    }
    const quint64 attempt = ++m_attempt;
    // The object can be destroyed while the coroutine is suspended; self is then null and no
    // member may be touched.
    QPointer<NetbirdCliService> self(this);
    try {
        co_return co_await connectSteps(std::move(info), attempt);
    } catch (...) {
        const QString text = failureText(std::current_exception());
        // A newer attempt or a disconnect already owns the state, so the late failure of this one
        // is not reported.
        if (!self || superseded(attempt))
            co_return false;
        fail(startFailed, text);
        co_return false;
    }
}

QCoro::Task<bool> NetbirdCliService::connectSteps(LanSessionInfo info, quint64 attempt)
{
    QPointer<NetbirdCliService> self(this);
    m_error.reset();
    if (!isSafeMatchId(info.matchId) || !isWellFormedSetupKey(info.setupKey)) {
        // The match id is judged first, so a request with both parts malformed reports the id.
        fail(isSafeMatchId(info.matchId) ? invalidSetupKey : invalidMatchId);
        co_return false;
    }
    // Without its driver no Ping can answer, and taking that for a daemon that
    // is not running would ask for the administrator's password for nothing.
    client();
    if (m_driverFailure) {
        fail(driverUnavailable, *m_driverFailure);
        co_return false;
    }
    // Both are needed after this call: the id names the folder to remove later, and the key is
    // what redacted() masks in daemon texts.
    m_matchId = info.matchId;
    m_setupKey = info.setupKey;
    // Here and in the phases below the message is set before the state, so the state signal
    // already finds the matching text.
    updateStatusMessage(QStringLiteral("LAN.STATUS.EXTRACTING_BINARY"));
    updateState(LanConnectionState::extractingBinary);
    // This step and the next report trouble by exception, which connectToLanSession turns into the
    // START_FAILED key.
    const Programs programs = extractBinaries();
    const QString configPath = prepareConfigurationFolder(info.matchId) + QStringLiteral("/config.json");

    updateStatusMessage(QStringLiteral("LAN.STATUS.STARTING_DAEMON"));
    updateState(LanConnectionState::startingDaemon);
    const bool ready = co_await ensureDaemonRunning(programs.daemon, attempt);
    // Tested before the answer is used: a poll given up because of a disconnect also returns false
    // and must not be shown as a daemon that failed to start.
    if (!self || superseded(attempt))
        co_return false;
    if (!ready) {
        fail(daemonNotStarted);
        co_return false;
    }

    updateStatusMessage(QStringLiteral("LAN.STATUS.AUTHENTICATING"));
    updateState(LanConnectionState::authenticating);
    m_logger.debug(QStringLiteral("[NetBird] Llamando al daemon gRPC Connect()..."));
    // The program path is the one trustedProgram chose, so it can be the bundle's own file and not
    // the extracted copy.
    DaemonConnectRequest request{programs.vpnClient, configPath, info.setupKey,
                                 Configuration::instance().value(QStringLiteral("NETBIRD_URL"))};
    const DaemonReply reply = co_await client().connect(std::move(request), connectDeadline);
    if (!self)
        co_return false;
    if (superseded(attempt)) {
        // The daemon accepted a connection that nobody wants by now, so it is told to end it;
        // after a refusal no such call is made.
        if (reply.success)
            co_await sendStrayDisconnect();
        co_return false;
    }
    const QString daemonError = redacted(reply.errorMessage);
    m_logger.debug(QStringLiteral("[NetBird] Daemon Connect() devolvió: success=%1, error=\"%2\"")
                       .arg(reply.success ? QStringLiteral("true") : QStringLiteral("false"), daemonError));
    if (!reply.success) {
        fail(daemonConnectFailed, daemonError);
        co_return false;
    }
    updateStatusMessage(QStringLiteral("LAN.STATUS.WAITING_FOR_NETWORK"));
    updateState(LanConnectionState::waitingForNetwork);
    // A successful reply only means that the daemon took the request. The session counts as up
    // when a report says so, and this timer limits the wait for that report.
    m_networkTimer.start(m_options.networkTimeout);
    subscribeToStatus();
    // True means that the wait has begun, not that the network is up.
    co_return true;
}

NetbirdCliService::Programs NetbirdCliService::extractBinaries()
{
    const QString assets =
        m_options.assetDirectory.isEmpty() ? AppPaths::assetDirectory() : m_options.assetDirectory;
    const QString folder = binaryFolder();
    // ensurePrivateFolder creates a single level, so the parent folders must exist before it runs.
    QDir().mkpath(QFileInfo(folder).path());
    BinaryExtractor::ensurePrivateFolder(folder);
    const QString vpnClient = folder + QStringLiteral("/netbird");
    const QString daemon = folder + QStringLiteral("/quorvane-daemon");
    const QString vpnClientSource = assets + QLatin1Char('/') + vpnClientAsset;
    const QString daemonSource = assets + QLatin1Char('/') + daemonAsset;
    if (BinaryExtractor::install(vpnClientSource, vpnClient))
        m_logger.debug(QStringLiteral("[NetBird] Extracted linux binary to ") + vpnClient);
    BinaryExtractor::install(daemonSource, daemon);
    // A refusal throws, so m_binaryPath is set only when both programs were accepted.
    const Programs programs{trustedProgram(vpnClient, vpnClientSource), trustedProgram(daemon, daemonSource)};
    m_binaryPath = programs.vpnClient;
    return programs;
}

// The copy in the user's folder when the trusted owner alone can change it
// (never so for root in a user's home), else the installed bundle's own file.
QString NetbirdCliService::trustedProgram(const QString &extracted, const QString &asset) const
{
    if (TrustedFileCheck::isTrusted(extracted, m_options.programOwner))
        return extracted;
    // Made absolute and freed of "." and "..", so the result does not depend on the working
    // directory of the process that receives it.
    const QString assetPath = QDir::cleanPath(QFileInfo(asset).absoluteFilePath());
    if (TrustedFileCheck::isTrusted(assetPath, m_options.programOwner))
        return assetPath;
    // Reached when neither file is accepted; the reason given concerns the bundle's file, not the
    // extracted copy.
    throw Exception(
        QStringLiteral("Refusing to run %1 with administrator rights: %2")
            .arg(QFileInfo(asset).fileName(), TrustedFileCheck::refusal(assetPath, m_options.programOwner)));
}

QString NetbirdCliService::prepareConfigurationFolder(const QString &matchId)
{
    // The parent comes first because each call creates one level. The id must have passed
    // isSafeMatchId, which connectSteps sees to, so it adds exactly one path segment.
    BinaryExtractor::ensurePrivateFolder(configurationFolder());
    const QString folder = configurationFolder() + QLatin1Char('/') + matchId;
    BinaryExtractor::ensurePrivateFolder(folder);
    return folder;
}

void NetbirdCliService::removeConfigurationFolder(const QString &matchId)
{
    // An empty id would name the folder that holds every match's configuration, and the removal
    // would take them all.
    if (matchId.isEmpty())
        return;
    QDir(configurationFolder() + QLatin1Char('/') + matchId).removeRecursively();
}

void NetbirdCliService::removeStoredConfigurations()
{
    QDir(configurationFolder()).removeRecursively();
}

QCoro::Task<bool> NetbirdCliService::pingReady(bool logFailure)
{
    QPointer<NetbirdCliService> self(this);
    std::optional<QString> reply;
    try {
        reply = co_await client().ping(pingDeadline);
    } catch (const StateError &) {
        // A daemon's end of the wrong user fails the attempt at once instead of being waited for.
        throw;
    } catch (...) {
        // Polling passes false here, because unanswered pings are expected while the daemon
        // starts.
        if (self && logFailure)
            m_logger.debug(
                QStringLiteral("[NetBird] Demonio no detectado, procediendo a iniciar (auto-spawn)..."));
        co_return false;
    }
    // An answer other than "ok" counts as not ready, just like no answer. A true result also tells
    // the caller that the driver still exists.
    co_return self &&*reply == pingReadyStatus;
}

QCoro::Task<bool> NetbirdCliService::ensureDaemonRunning(QString daemonPath, quint64 attempt)
{
    QPointer<NetbirdCliService> self(this);
    // A daemon that already answers is used as it is, so no password prompt appears.
    if (co_await pingReady(true))
        co_return true;
    // Without this check a disconnect during the ping could still be followed by a password
    // prompt.
    if (!self || superseded(attempt))
        co_return false;
    try {
        // The call returns once pkexec is launched. Whether the user agreed and the daemon came up
        // shows only in the polling that follows.
        if (!QProcess::startDetached(m_options.pkexecProgram, {daemonPath}))
            throw Exception(QStringLiteral("Cannot start ") + m_options.pkexecProgram);
    } catch (...) {
        m_logger.error(QStringLiteral("[NetBird] Error al hacer auto-spawn del demonio: ") +
                       failureText(std::current_exception()));
        co_return false;
    }
    co_return co_await pollDaemonReady(attempt);
}

QCoro::Task<bool> NetbirdCliService::pollDaemonReady(quint64 attempt)
{
    QPointer<NetbirdCliService> self(this);
    // The two options bound the wait: 10 polls at 500 ms, for example, take 5 seconds plus the
    // time spent in the pings.
    const int polls = m_options.readinessPolls;
    const std::chrono::milliseconds interval = m_options.pollInterval;
    for (int poll = 0; poll < polls; ++poll) {
        // The pause comes before the first ping as well, since both callers have just pinged
        // without success.
        co_await QCoro::sleepFor(interval);
        if (!self || superseded(attempt))
            co_return false;
        // Whether the attempt was superseded during this ping is left to the callers, which both
        // check it after their wait.
        if (co_await pingReady(false)) {
            m_logger.debug(QStringLiteral("[NetBird] Demonio auto-spawn levantó exitosamente."));
            co_return true;
        }
        if (!self)
            co_return false;
    }
    m_logger.error(
        QStringLiteral("[NetBird] Demonio auto-spawn falló, no levantó a tiempo o el usuario canceló."));
    co_return false;
}

QCoro::Task<> NetbirdCliService::sendStrayDisconnect()
{
    QPointer<NetbirdCliService> self(this);
    // A failure is logged and goes no further, because the attempt is already over and no state
    // depends on the answer.
    try {
        co_await client().disconnect(disconnectDeadline);
    } catch (...) {
        if (self)
            m_logger.warning(QStringLiteral("[NetBird] Could not contact daemon for disconnect: ") +
                             failureText(std::current_exception()));
    }
}

// Deleted later: the subscription may be the one whose signal is being handled.
void NetbirdCliService::dropSubscription()
{
    if (!m_subscription)
        return;
    // Released and disconnected before the cancel, because the `ended` signal that follows a
    // cancel would otherwise start a recovery in handleStreamDrop.
    DaemonStatusStream *subscription = m_subscription.release();
    QObject::disconnect(subscription, nullptr, this, nullptr);
    subscription->cancel();
    subscription->deleteLater();
}

void NetbirdCliService::subscribeToStatus()
{
    // The old stream goes first, so the reports of one stream at most reach this object, and
    // strikes counted on it do not burden the new one.
    dropSubscription();
    m_strikes = 0;
    m_subscription = client().subscribeStatus();
    connect(m_subscription.get(), &DaemonStatusStream::reportReceived, this,
            &NetbirdCliService::handleReport);
    connect(m_subscription.get(), &DaemonStatusStream::ended, this, &NetbirdCliService::handleStreamEnd);
}

DaemonClient &NetbirdCliService::client()
{
    // Built at the first call and then kept, so a failed load is not tried again by this object
    // and m_driverFailure stays set for later attempts.
    if (!m_client)
        m_client = DaemonDriverLibrary::createClient(m_options.daemonAddress, m_options.daemonOwner,
                                                     m_options.driverModule, &m_driverFailure);
    return *m_client;
}

void NetbirdCliService::handleReport(const DaemonStatusReport &report)
{
    const QString &localIp = report.localIp;
    // An empty address keeps the last known one. The new address is stored before peersChanged
    // goes out, since that signal is what makes the session holder read it.
    if (!localIp.isEmpty() && localIp != m_ip) {
        m_ip = localIp;
        m_logger.debug(QStringLiteral("[NetBird] My IP: ") + localIp);
    }
    QList<NetbirdPeerInfo> peers;
    for (const DaemonPeerReport &peer : report.peers)
        peers.append({nonEmpty(peer.ip), nonEmpty(peer.fqdn), nonEmpty(peer.connectionType), peer.direct});
    m_peers = peers;
    emit peersChanged(m_peers);

    const QString &received = report.state;
    const QString state = received.toLower();
    // The text "disconnected" contains "connected", so the second test is needed to keep it out of
    // this branch.
    if (state.contains(QStringLiteral("connected")) && !state.contains(QStringLiteral("disconnected"))) {
        m_strikes = 0;
        m_networkTimer.stop();
        updateStatusMessage(std::nullopt);
        updateState(LanConnectionState::connected);
    } else if (state.contains(QStringLiteral("connecting"))) {
        m_strikes = 0;
        updateState(LanConnectionState::connecting);
    } else if (state.contains(QStringLiteral("disconnected")) || state.contains(QStringLiteral("idle")) ||
               state.contains(QStringLiteral("needs_login"))) {
        if (m_state == LanConnectionState::waitingForNetwork || m_state == LanConnectionState::connecting) {
            // The VPN client reports idle before it comes up: the wait goes on
            // until the time limit, unless a login is missing, which no wait brings.
            if (state.contains(QStringLiteral("needs_login")))
                failWaitingAttempt(networkNotUp, QStringLiteral("status ") + received);
        } else if (m_state == LanConnectionState::connected) {
            // A single bad report does not end a running session. The count returns to 0 with each
            // connected or connecting report, so strikes add up only when none of those comes
            // between them.
            ++m_strikes;
            m_logger.debug(QStringLiteral("[NetBird] Disconnect strike %1/%2 (status: %3)")
                               .arg(m_strikes)
                               .arg(strikeLimit)
                               .arg(redacted(received)));
            if (m_strikes >= strikeLimit) {
                updateState(LanConnectionState::disconnected);
                m_strikes = 0;
            }
        }
    }
}

// A session that does not come up ends like a disconnect, so the VPN client
// the daemon started does not stay behind.
void NetbirdCliService::failWaitingAttempt(const QString &key, const QString &detail)
{
    // The timer or a report can come after the session is up or over, and nothing may be torn down
    // then.
    if (m_state != LanConnectionState::waitingForNetwork && m_state != LanConnectionState::connecting)
        return;
    // Makes a coroutine of the ended attempt, such as a stream recovery in its pause, stop at its
    // next check.
    ++m_attempt;
    m_networkTimer.stop();
    dropSubscription();
    removeConfigurationFolder(m_matchId);
    // fail() logs nothing for an empty detail, so the key's own text takes its place in the log.
    fail(key, detail.isEmpty() ? TranslationProvider::instance().text(key) : detail);
    // Not waited for: the state is already disconnected, and the daemon's answer changes nothing
    // here.
    QCoro::connect(sendStrayDisconnect(), this, [] {});
}

void NetbirdCliService::handleStreamEnd(const QString &error)
{
    if (error.isEmpty())
        m_logger.debug(QStringLiteral("[NetBird] Status stream closed."));
    else
        m_logger.error(QStringLiteral("[NetBird] Status stream error: ") + redacted(error));
    // A normal close leads to recovery just as an error does. The number is read now, so the
    // recovery belongs to the session whose stream ended.
    QCoro::connect(handleStreamDrop(m_attempt), this, [] {});
}

// Polls with Ping only: starting the daemon again would put a password prompt
// in the middle of a session that the user did not ask for.
QCoro::Task<> NetbirdCliService::handleStreamDrop(quint64 attempt)
{
    if (m_state == LanConnectionState::disconnected)
        co_return;
    QPointer<NetbirdCliService> self(this);
    m_logger.debug(QStringLiteral("[NetBird] Attempting to recover status stream..."));
    co_await QCoro::sleepFor(m_options.recoveryDelay);
    // The state is tested along with the attempt number, because fail() ends in disconnected
    // without raising that number.
    if (!self || superseded(attempt) || m_state == LanConnectionState::disconnected)
        co_return;
    try {
        bool alive = co_await pingReady(false);
        // One missed ping is not taken as the end; the daemon gets the full round of polls before
        // the session is given up.
        if (self && !alive && !superseded(attempt))
            alive = co_await pollDaemonReady(attempt);
        if (!self || superseded(attempt))
            co_return;
        if (alive) {
            m_logger.debug(QStringLiteral("[NetBird] Daemon still alive. Re-subscribing..."));
            // The network timer is not restarted, so an attempt that was still waiting keeps its
            // first time limit.
            subscribeToStatus();
            co_return;
        }
        m_logger.error(QStringLiteral("[NetBird] Daemon is dead. Disconnecting."));
        dropSubscription();
        fail(serviceLost);
    } catch (...) {
        // A StateError that pingReady lets through also arrives here and ends the session as a
        // failed recovery.
        if (!self || superseded(attempt))
            co_return;
        dropSubscription();
        fail(recoveryFailed, failureText(std::current_exception()));
    }
}

QCoro::Task<> NetbirdCliService::disconnect()
{
    if (m_state == LanConnectionState::disconnected)
        co_return;
    // Raising the number makes a connect, poll or recovery under way stop at its next check.
    const quint64 attempt = ++m_attempt;
    const QString matchId = m_matchId;
    QPointer<NetbirdCliService> self(this);
    updateStatusMessage(QStringLiteral("LAN.STATUS.DISCONNECTING"));
    updateState(LanConnectionState::disconnecting);
    m_networkTimer.stop();
    // Ours to end now: its end is no dropped stream. Deleted later, because the
    // wait resumes from inside the subscription's own signal.
    DaemonStatusStream *subscription = m_subscription.release();
    if (subscription) {
        QObject::disconnect(subscription, nullptr, this, nullptr);
        try {
            co_await subscription->cancelAndWait();
        } catch (...) {
            if (self)
                m_logger.error(translated(QStringLiteral("NETBIRD_CLI.ERROR_DISCONNECT"),
                                          failureText(std::current_exception())));
        }
        // Runs even when the driver is gone, because it uses only the local pointer; the released
        // stream has no other owner that would delete it.
        subscription->deleteLater();
    }
    if (!self)
        co_return;
    // A daemon that cannot be reached gives a warning only; the session is taken down on this side
    // either way.
    try {
        co_await client().disconnect(disconnectDeadline);
        if (self)
            m_logger.debug(QStringLiteral("[NetBird] gRPC Disconnect() called successfully."));
    } catch (...) {
        if (self)
            m_logger.warning(QStringLiteral("[NetBird] Could not contact daemon for disconnect: ") +
                             failureText(std::current_exception()));
    }
    // A new attempt that began meanwhile owns the state and the folders now.
    if (!self || superseded(attempt))
        co_return;
    // Removed after the daemon was asked to disconnect, because the configuration path it was
    // given lies in this folder.
    removeConfigurationFolder(matchId);
    // Address and peers are emptied before the state changes, so the disconnected signal does not
    // carry values of the old session.
    m_ip.reset();
    m_peers.clear();
    emit peersChanged(m_peers);
    updateState(LanConnectionState::disconnected);
}
