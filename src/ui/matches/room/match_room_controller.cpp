/*
 * Runs one match room page: start() selects the match in the shared holder, and the holder's
 * changes come back through followSelection(), which opens or closes the room and has the page
 * redrawn. Several pages can be alive at once, but only the one in roomOwner follows the
 * selection, and a page closes the other's room before it takes over. The chat history opens
 * separately from the room, once the viewer is a player, so askHistoryAsPlayer() is called
 * wherever that may have changed. Joining waits on the service and checks the page, the match and
 * the session again before it shows a result.
 */
#include "ui/matches/room/match_room_controller.h"

#include "api/match_service.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "i18n/translation_provider.h"
#include "live/live_event_bus.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "models/shown_text.h"
#include "shell/background_service.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "state/chats/message_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/user/user_bloc.h"
#include "ui/chat/chat_history_session.h"
#include "ui/components/toasts.h"
#include "ui/components/view_log.h"
#include "ui/matches/dialog/match_edit_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// The room on screen. A new page can be built before the one it replaces is
// gone; the newer room owns the shared holders, and the older one's disposal
// leaves them alone.
QPointer<MatchRoomController> roomOwner;

// The service is asked first and the cache is written only after its answer, so a request that
// throws leaves the cached match as it was.
QCoro::Task<> joinOnService(QString matchId, QString userId)
{
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    const MatchService service;
    const QJsonValue reply = co_await service.join(matchId);
    // After a logout the answer belongs to the user who left, not to the cache.
    if (!sessions.isCurrent(session))
        co_return;
    DebugOutput::write(uiLog(),
                       QString::fromUtf8(QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact)));
    co_await RepositoryManager::instance().match.joinUser(matchId, userId);
}

} // namespace

// The two lambdas look up the background service at each call instead of holding on to it.
MatchRoomController::MatchRoomController(QObject *parent)
    : MatchRoomController(
          ServiceLocator::instance().get<MatchesBloc>(), ServiceLocator::instance().get<MessageBloc>(),
          ServiceLocator::instance().get<UserBloc>(),
          [](const QString &name, const QVariant &data) { backgroundService().invoke(name, data); },
          [](const QString &name) { return backgroundService().on(name); }, joinOnService, parent)
{
}

// The history is built from the members, not the parameters, because subscriber has already been
// moved from. This relies on m_messageBloc and m_subscriber being declared before m_history.
MatchRoomController::MatchRoomController(MatchesBloc &matches, MessageBloc &messages, UserBloc &user,
                                         Command command, Subscriber subscriber, Joiner joiner,
                                         QObject *parent)
    : QObject(parent)
    , m_matches(matches)
    , m_messageBloc(messages)
    , m_user(user)
    , m_commands(std::move(command))
    , m_subscriber(std::move(subscriber))
    , m_joiner(std::move(joiner))
    , m_history(new ChatHistorySession(m_messageBloc, ChatMessageType::match, m_subscriber, this))
{
    // The view reached the oldest loaded message, the top of the reversed list.
    connect(m_history, &ChatHistorySession::oldestReached, this,
            [] { DebugOutput::write(uiLog(), QStringLiteral("Is bottom: true")); });
    // Set once by hand, since the connection below reports only later changes.
    m_history->rows()->setOwnUserId(m_user.userId());
    // Another user id can change ownership, membership and the chat's state together.
    // chatChanged() is emitted even when no history opens, because chat() answers Loading without
    // a user id and PlayersOnly with one that is not a player's.
    connect(&m_user, &StateHolderBase::stateChanged, this, [this] {
        m_history->rows()->setOwnUserId(m_user.userId());
        emit matchChanged();
        askHistoryAsPlayer();
        emit chatChanged();
    });
    connect(m_history, &ChatHistorySession::changed, this, &MatchRoomController::chatChanged);
}

MatchRoomController::~MatchRoomController()
{
    // The QPointer still names this page here, as it is emptied only in QObject's own destructor.
    // A page that lost the room must not clear the selection the newer page made.
    if (roomOwner != this)
        return;
    closeRoom();
    m_matches.clearSelectedMatch();
}

ChatHistoryRows *MatchRoomController::messages() const
{
    return m_history->rows();
}

void MatchRoomController::setMatchId(const QString &id)
{
    // Before start() the id is only stored, so setting it while QML builds the page selects
    // nothing yet; afterwards a different id moves the running page to that match.
    if (id == m_matchId)
        return;
    m_matchId = id;
    emit matchIdChanged();
    if (m_started)
        start();
}

void MatchRoomController::start()
{
    // Set even when the id is still empty, so that a later setMatchId() starts the page.
    m_started = true;
    if (m_matchId.isEmpty())
        return;
    if (roomOwner && roomOwner != this)
        roomOwner->closeRoom();
    // This page may have a room open itself, after a change of id for example. closeRoom() names
    // the room by m_openRoom, so it leaves the old match although m_matchId is already the new
    // one.
    closeRoom();
    roomOwner = this;
    const QString id = m_matchId;
    // Put off to the next turn of the event loop, with the id copied because m_matchId may change
    // by then. The task is tied to the application, so it can finish after the page is gone.
    QTimer::singleShot(0, this, [id] {
        QCoro::connect(LocalNotificationsService::instance().deleteRoomMessages(id), qApp, [] {});
    });
    // start() can run many times; without the disconnect each run would add a connection and
    // followSelection() would be called several times per change. The connection comes before
    // selectMatch() so that a change emitted during that call is not missed.
    disconnect(&m_matches, &StateHolderBase::stateChanged, this, nullptr);
    connect(&m_matches, &StateHolderBase::stateChanged, this, &MatchRoomController::followSelection);
    m_matches.selectMatch(id);
}

void MatchRoomController::setShown(bool shown)
{
    if (m_pageShown == shown)
        return;
    m_pageShown = shown;
    emit shownChanged();
    if (!m_pageShown || !m_started || roomOwner == this)
        return;
    // The room a newer page took: shown again, this page opens it anew.
    m_shown = nullptr;
    // With m_shown emptied, even the delivery this page last showed counts as new in
    // followSelection(), which is what opens the room again.
    start();
}

void MatchRoomController::retry()
{
    // Without a failure nothing happens, since start() would close a room that is working.
    if (loadFailed())
        start();
}

void MatchRoomController::leave()
{
    Router *router = ServiceLocator::instance().find<Router>();
    if (!router)
        return;
    if (router->canPop())
        router->pop();
    else
        router->go(QStringLiteral("/matches"));
}

QString MatchRoomController::loadFailureKey() const
{
    if (!loadFailed())
        return {};
    // loadFailed() has shown that m_failure holds a value, so it may be read here.
    return m_failure->missing ? QStringLiteral("MATCHES.ERRORS.MATCH_NOT_FOUND")
                              : QStringLiteral("MATCHES.ERRORS.MATCH_LOADING");
}

void MatchRoomController::followSelection()
{
    if (roomOwner != this)
        return;
    // The holder is shared, so its selection or failure may concern another page's match. Both are
    // narrowed to m_matchId: with "a" here and "b" selected, next is null and a failure for "b" is
    // dropped.
    const MatchesState &state = m_matches.state();
    const MatchesState::SelectedMatch selected = state.selectedMatch;
    const bool ours = selected && selected->match.id == m_matchId;
    const MatchesState::SelectedMatch next = ours ? selected : nullptr;
    std::optional<SelectedMatchFailure> failure = state.selectedMatchFailure;
    if (failure && failure->matchId != m_matchId)
        failure.reset();
    // Changes of the holder that do not touch this match end here, without a redraw.
    if (next == m_shown && failure == m_failure)
        return;
    m_failure = failure;
    // Only the failure changed, so the page redraws and the room stays as it is.
    if (next == m_shown) {
        emit matchChanged();
        return;
    }
    m_shown = next;
    // Deliveries are compared by pointer, so a new object with equal contents still raises the
    // number.
    if (m_shown)
        ++m_delivery;
    m_hasJoinedOverride = false;
    // A newer row of a room already open passes through openRoom() without effect, which keeps the
    // chat in place.
    if (m_shown)
        openRoom();
    else
        closeRoom();
    emit matchChanged();
    // Needed beside the call in openRoom(), which returns early for an open room: a visitor whom
    // the new row lists as joined gets her history here.
    askHistoryAsPlayer();
}

// The opening steps in their order: the live channel's current room, the
// connection's events, the user's open room, then, for a player, the chat's
// first page and its live watch.
void MatchRoomController::openRoom()
{
    // Keeps the channel commands and subscriptions from being issued twice for one opening.
    if (m_roomOpen)
        return;
    m_roomOpen = true;
    m_openRoom = m_matchId;
    m_commands.initChat(m_openRoom);
    followConnection();
    m_user.updateChatRoom(m_matchId);
    askHistoryAsPlayer();
    emit chatChanged();
}

void MatchRoomController::closeRoom()
{
    if (!m_roomOpen)
        return;
    // Cleared before the steps below, so that anything they set off finds the room closed and a
    // second call returns at the guard.
    m_roomOpen = false;
    m_connectionEvents.clear();
    // Named, so that a room page ending after the page beneath showed again
    // leaves that page's room open.
    m_commands.disconnectChat(m_openRoom);
    m_commands.leaveRoom(m_openRoom);
    m_user.updateChatRoom(QString());
    m_history->close();
    emit chatChanged();
}

// A lost or regained connection redraws the room: the channel keeps its
// current room, so nothing is sent again. (The history asks again for its
// page that failed once the channel connects.)
void MatchRoomController::followConnection()
{
    for (const char *event : {"disconnected_socket", "connected_socket"}) {
        std::unique_ptr<LiveEventSubscription> subscription = m_subscriber(QString::fromLatin1(event));
        // The connection is to the subscription object, which stays at its address when the
        // pointer moves into the list. Clearing that list in closeRoom() destroys the object and
        // ends the connection.
        connect(subscription.get(), &LiveEventSubscription::received, this, [this] {
            if (m_roomOpen)
                emit matchChanged();
        });
        m_connectionEvents.push_back(std::move(subscription));
    }
}

QString MatchRoomController::title() const
{
    return m_shown ? ShownText::cut(m_shown->match.title) : QString();
}

QString MatchRoomController::description() const
{
    return m_shown ? ShownText::cut(m_shown->match.description) : QString();
}

int MatchRoomController::status() const
{
    return m_shown ? static_cast<int>(m_shown->match.status) : 0;
}

QString MatchRoomController::owner() const
{
    return m_shown ? m_shown->match.user : QString();
}

QStringList MatchRoomController::joined() const
{
    // isPlayer() and matchRow() read the players through this method too, so a confirmed join
    // shows in all of them at once.
    if (m_hasJoinedOverride)
        return m_joinedOverride;
    return m_shown ? m_shown->match.joined : QStringList();
}

QStringList MatchRoomController::blocked() const
{
    return m_shown ? m_shown->match.blockedUsers : QStringList();
}

bool MatchRoomController::lanEnabled() const
{
    return m_shown && m_shown->match.lanEnabled;
}

QDateTime MatchRoomController::date() const
{
    // The stored moment becomes a QDateTime in local time; without a match the date is invalid.
    return m_shown ? QDateTime::fromMSecsSinceEpoch(m_shown->match.date.millisecondsSinceEpoch())
                   : QDateTime();
}

QString MatchRoomController::dateText() const
{
    return MatchEditForm::dateText(date());
}

QString MatchRoomController::gameName() const
{
    return m_shown ? ShownText::cut(m_shown->game.name) : QString();
}

QString MatchRoomController::gameBackground() const
{
    return m_shown ? m_shown->game.background.value_or(QString()) : QString();
}

bool MatchRoomController::isOwner() const
{
    // The empty id is ruled out first, or a viewer without an id would count as owner of a match
    // whose owner is empty.
    return m_shown && !m_user.userId().isEmpty() && owner() == m_user.userId();
}

bool MatchRoomController::isPlayer() const
{
    // The owner counts as a player without having to be in the joined list.
    return isOwner() || (m_shown && joined().contains(m_user.userId()));
}

bool MatchRoomController::ended() const
{
    // status() answers 0 when no match is shown, so the number alone does not settle it and
    // m_shown is tested as well.
    const auto current = static_cast<MatchStatus>(status());
    return m_shown && (current == MatchStatus::finished || current == MatchStatus::cancelled);
}

bool MatchRoomController::showsLan() const
{
    // lanEnabled() is already false without a match, so the 0 from status() cannot mislead here.
    return lanEnabled() && static_cast<MatchStatus>(status()) == MatchStatus::running;
}

QVariantMap MatchRoomController::matchRow() const
{
    if (!m_shown)
        return {};
    return {{QStringLiteral("id"), m_matchId},
            {QStringLiteral("status"), status()},
            {QStringLiteral("user"), owner()},
            {QStringLiteral("joined"), joined()}};
}

MatchRoomController::Chat MatchRoomController::chat() const
{
    // An open room with a closed history means the viewer is not known to be a player. Without a
    // user id that is undecided, so the chat shows as loading instead of closed to her.
    if (m_roomOpen && !m_history->isOpen())
        return m_user.userId().isEmpty() ? Loading : PlayersOnly;
    const bool empty = m_messageBloc.roomMessages()->rowCount() == 0;
    return chatFor(m_roomOpen, m_messageBloc.status(), empty, m_messageBloc.hasReachedMax());
}

QString MatchRoomController::playersOnlyKey() const
{
    if (chat() != PlayersOnly)
        return {};
    return ended() ? QStringLiteral("MATCH.CHAT_PLAYERS_ONLY") : QStringLiteral("MATCH.CHAT_OPENS_ON_JOIN");
}

// The order decides the overlaps. A failure with no messages is Failed even when the history is
// complete, while a failure with 20 messages falls through to List, so they stay on screen. An
// empty history that is complete is Empty even while the status is initial.
MatchRoomController::Chat MatchRoomController::chatFor(bool roomOpen, BlocStatus status, bool empty,
                                                       bool complete)
{
    if (!roomOpen)
        return Loading;
    if (status == BlocStatus::failure && empty)
        return Failed;
    if (empty && complete)
        return Empty;
    if (status == BlocStatus::initial && empty)
        return Loading;
    return List;
}

bool MatchRoomController::pageFailed() const
{
    return m_history->pageFailed();
}

void MatchRoomController::retryOlderPage()
{
    m_history->retryOlderPage();
}

void MatchRoomController::join()
{
    // m_joining keeps a second press from sending another request while the first one runs.
    if (m_joining || !m_shown || m_user.userId().isEmpty())
        return;
    // Also clears the failure of an earlier attempt.
    setJoin(true, false);
    QCoro::connect(runJoin(m_matchId, m_user.userId()), this, [] {});
}

QCoro::Task<> MatchRoomController::runJoin(QString matchId, QString userId)
{
    // The page pointer and the session number are taken before the wait, to be compared after it.
    // The ids come by value because references could dangle once the coroutine is suspended.
    QPointer<MatchRoomController> self(this);
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    try {
        co_await m_joiner(matchId, userId);
    } catch (const std::exception &error) {
        DebugOutput::write(uiLog(), QString::fromUtf8(error.what()));
        // The failure is shown only to the user who asked; after a logout the button is merely
        // freed.
        if (self)
            setJoin(false, sessions.isCurrent(session));
        co_return;
    } catch (...) {
        DebugOutput::write(uiLog(), QStringLiteral("Joining the match failed"));
        if (self)
            setJoin(false, sessions.isCurrent(session));
        co_return;
    }
    // The page may have been destroyed during the wait, so this comes before any use of a member.
    if (!self)
        co_return;
    // Another match opened meanwhile, or the user who asked logged out: the
    // join button is free again and the room shows nothing of the answer.
    if (matchId != m_matchId || !sessions.isCurrent(session)) {
        setJoin(false, false);
        co_return;
    }
    const QStringList before = joined();
    // The cached row may have arrived already with the user in it, so she is added only when
    // absent: "a", "b" and user "c" give "a", "b", "c", while a list holding "c" stays the same.
    m_joinedOverride = before.contains(userId) ? before : before + QStringList(userId);
    m_hasJoinedOverride = true;
    setJoin(false, false);
    emit matchChanged();
    // isPlayer() now sees the user through the override, so her history opens without waiting for
    // the cached row.
    askHistoryAsPlayer();
    emit chatChanged();
}

// The service keeps a match's chat to its players, so the history is asked
// only once the viewer is one: at the opening, when the user or a newer row
// makes her one, or once her join is confirmed.
void MatchRoomController::askHistoryAsPlayer()
{
    // These three tests let callers ask at any time: nothing happens without an open room, for a
    // history already open or for a viewer who is no player.
    if (!m_roomOpen || m_history->isOpen() || !isPlayer())
        return;
    m_history->open(m_matchId);
    emit chatChanged();
}

// Both flags change before the single signal, so the page does not see a new joining state beside
// an old failure.
void MatchRoomController::setJoin(bool joining, bool failed)
{
    m_joining = joining;
    m_joinFailed = failed;
    emit joinChanged();
}

QString MatchRoomController::matchLink(const QString &matchId)
{
    QString base = Configuration::instance().valueOr(QStringLiteral("PUBLIC_WEB_URL"),
                                                     QLatin1String(defaultPublicWebUrl));
    // All trailing slashes go, so that a configured base ending in "/" or "//" still gives one
    // slash before "match".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/match/") + matchId;
}

QString MatchRoomController::shareText() const
{
    // gameName() is the shortened text, and empty while no match is shown.
    return TranslationProvider::instance().text(
        QStringLiteral("SHARE.TEXT"),
        {{QStringLiteral("gameName"), gameName()}, {QStringLiteral("match"), matchLink(m_matchId)}});
}

void MatchRoomController::share() const
{
    // The clipboard pointer is tested before the text is put there.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shareText());
    Toasts::instance().show(Toasts::Success,
                            TranslationProvider::instance().text(QStringLiteral("SHARE.COPIED")), 3000);
}
