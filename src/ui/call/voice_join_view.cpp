/*
 * Decides when the voice-room panel shows and carries out its join. A new match id starts a
 * watched list whose first item becomes m_match; shown weighs that against the holder's room and
 * the signed-in user, and the changed signal has the view read it again. join starts a coroutine
 * that gets a token, gives the holder a JoinRoom event and pushes the room page.
 */
#include "ui/call/voice_join_view.h"

#include "api/match_service.h"
#include "cache/repository_manager.h"
#include "call/livekit_bloc.h"
#include "core/configuration.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/user/user_bloc.h"
#include "ui/components/handle_api_error_toast.h"

VoiceJoinView::VoiceJoinView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
    , m_user(ServiceLocator::instance().find<UserBloc>())
{
    if (m_holder)
        connect(m_holder, &StateHolderBase::stateChanged, this, &VoiceJoinView::changed);
    if (m_user)
        connect(m_user, &StateHolderBase::stateChanged, this, &VoiceJoinView::changed);
}

void VoiceJoinView::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    emit matchIdChanged();
    followMatch();
}

void VoiceJoinView::followMatch()
{
    // Deleting the old list also ends its connection, so a late result for the previous match
    // cannot overwrite m_match. On the first call the pointer is null and this does nothing.
    delete m_matchList;
    m_match.reset();
    // Emitted while m_match is empty, so the panel hides until the new list reports.
    emit changed();
    if (m_matchId.isEmpty())
        return;
    auto *list = RepositoryManager::instance().match.watchMatchWithGameById(m_matchId, this);
    m_matchList = list;
    connect(list, &LiveListBase::changed, this, [this, list] {
        const QList<MatchWithGame> &items = list->items();
        m_match = items.isEmpty() ? std::nullopt : std::optional<MatchData>(items.first().match);
        emit changed();
    });
}

bool VoiceJoinView::shown() const
{
    if (!m_match || m_match->status != MatchStatus::running)
        return false;
    if (m_holder && m_holder->hasRoom())
        return false;
    const QString me = m_user ? m_user->userId() : QString();
    // An empty id is turned away first, since it would equal an empty owner.
    return !me.isEmpty() && (m_match->user == me || m_match->joined.contains(me));
}

void VoiceJoinView::join()
{
    if (m_busy || m_matchId.isEmpty())
        return;
    // Set before the request starts, so that a second press stops at the check above.
    m_busy = true;
    emit changed();
    requestAndJoin(this, m_matchId,
                   Configuration::instance().valueOr(QStringLiteral("LIVEKIT_URL"), QString()));
}

// Static, with a guarded pointer and its own copies of the strings, because the view can be
// destroyed while the token is awaited. Both ways out of the wait, result and exception, test self
// before touching the view.
QCoro::Task<> VoiceJoinView::requestAndJoin(QPointer<VoiceJoinView> self, QString matchId, QString url)
{
    try {
        const MatchService service;
        const JoinLiveMatchRoomDto request{matchId, true, true};
        const QString token = co_await service.getTokenForLiveMatchRoom(request);
        if (!self)
            co_return;
        self->m_busy = false;
        emit self->changed();
        if (self->m_holder)
            self->m_holder->add(JoinRoom{{}, JoinRoomArgs{url, token}});
        ServiceLocator::instance().get<Router>().push(QStringLiteral("/room"));
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        self->m_logger.handle(error);
        self->m_busy = false;
        emit self->changed();
        handleApiErrorToast(error);
    }
}
