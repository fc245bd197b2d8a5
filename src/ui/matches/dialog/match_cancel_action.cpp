/*
 * Cancels a match through an injected operation and reports the outcome through injected callbacks
 * and signals. The default operation calls the service and then updates the shared blocs, while
 * the object itself guards against a second start and tracks the busy state.
 */
#include "ui/matches/dialog/match_cancel_action.h"

#include "api/match_service.h"
#include "i18n/translation_provider.h"
#include "shell/service_locator.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/matches_bloc.h"
#include "ui/components/handle_api_error_toast.h"
#include "ui/components/toasts.h"

#include <QPointer>

namespace {

QCoro::Task<> cancelOnService(QString id)
{
    const MatchService service;
    // A refusal throws here, so the blocs below are changed only after the service has accepted
    // the cancellation.
    co_await service.cancellMatch(id);
    ServiceLocator::instance().get<PlatformGamesBloc>().restore();
    ServiceLocator::instance().get<MatchesBloc>().updateMatchStatus(id, MatchStatus::cancelled);
}

} // namespace

MatchCancelAction::MatchCancelAction(QObject *parent)
    : MatchCancelAction(
          cancelOnService,
          [] {
              Toasts::instance().show(
                  Toasts::Success,
                  TranslationProvider::instance().text(QStringLiteral("MATCH.MATCH_CANCELLED")), 3000, true);
          },
          [](const std::exception_ptr &error) { handleApiErrorToast(error); }, parent)
{
}

// Taking the three steps as functions lets a caller replace the service and the toasts while the
// busy handling stays the same.
MatchCancelAction::MatchCancelAction(Canceller canceller, Success success, Failure failure, QObject *parent)
    : QObject(parent)
    , m_canceller(std::move(canceller))
    , m_success(std::move(success))
    , m_failure(std::move(failure))
{
}

void MatchCancelAction::setMatchId(const QString &id)
{
    if (id == m_matchId)
        return;
    m_matchId = id;
    emit matchIdChanged();
}

void MatchCancelAction::cancel()
{
    if (m_busy || m_matchId.isEmpty())
        return;
    setBusy(true);
    // The id is passed by value, so setting another match id during the request does not alter
    // which match is cancelled.
    QCoro::connect(run(m_matchId), this, [] {});
}

QCoro::Task<> MatchCancelAction::run(QString id)
{
    QPointer<MatchCancelAction> self(this);
    try {
        co_await m_canceller(id);
    } catch (...) {
        // With the object gone the error is swallowed here: no log entry, toast or signal follows.
        if (self) {
            m_logger.handle(std::current_exception());
            setBusy(false);
            m_failure(std::current_exception());
            emit failed();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Busy ends before the callback and the signal, so handlers already see the action as idle.
    setBusy(false);
    m_success();
    emit cancelled();
}

void MatchCancelAction::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
