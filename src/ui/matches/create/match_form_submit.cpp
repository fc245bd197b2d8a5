/*
 * Checks the match form's input, gathers the match from its own ids and the shared cubits, and
 * posts it to the service. A submit builds the whole request synchronously, raises the loading
 * flag and hands the request to a coroutine, which either shows the service's error or resets the
 * shared state and routes to the match list. The loading flag is the guard that keeps a second
 * request from starting.
 */
#include "ui/matches/create/match_form_submit.h"

#include "api/match_service.h"
#include "core/failures.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "models/match_requests.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/match_users_cubit.h"
#include "state/matches/matches_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"
#include "ui/components/toasts.h"

#include <QPointer>

using namespace Qt::StringLiterals;

MatchFormSubmit::MatchFormSubmit(QObject *parent)
    : QObject(parent)
{
}

bool MatchFormSubmit::offersLan(int platformId)
{
    return platformId == 4 || platformId == 15 || platformId == 17 || platformId == 7;
}

double MatchFormSubmit::cardWidth(double windowWidth)
{
    // A window of 1000 gives 600 and one of 700 gives 500. At 1200 the share is still used and
    // gives 720, so the card narrows to 700 just above that width.
    const double width = windowWidth > 1200 ? 700 : (windowWidth > 800 ? 0.6 * windowWidth : 500);
    return qBound(400.0, width, 900.0);
}

void MatchFormSubmit::setPlatformId(int platformId)
{
    if (m_platformId == platformId)
        return;
    // The signal also notifies lanAvailable, which is computed from this id.
    m_platformId = platformId;
    emit platformIdChanged();
}

void MatchFormSubmit::setGameId(int gameId)
{
    if (m_gameId == gameId)
        return;
    m_gameId = gameId;
    emit gameIdChanged();
}

QString MatchFormSubmit::titleError(const QString &title) const
{
    return FormValidators().maxLength(title, titleMaxLength);
}

QString MatchFormSubmit::descriptionError(const QString &description) const
{
    return FormValidators().maxLength(description, descriptionMaxLength);
}

bool MatchFormSubmit::submit(const QString &title, const QString &description, const QString &dateText,
                             bool lanEnabled)
{
    // The field rules are checked again here, so a caller that ignored the error texts still
    // cannot send an overlong title or description.
    if (m_loading || !titleError(title).isEmpty() || !descriptionError(description).isEmpty())
        return false;
    CreateMatch match;
    try {
        // An unreadable date throws ArgumentError, which gets its own translated alert; failures
        // while filling the other fields show their own description instead.
        match.date = CreateMatch::dateFromField(dateText.trimmed());
    } catch (const ArgumentError &) {
        Alerts::instance().showAlert(
            TranslationProvider::instance().text(u"FORM.VALIDATIONS.INVALID_DATE"_s));
        return false;
    }
    try {
        match.title = title;
        match.description = description;
        auto &locator = ServiceLocator::instance();
        // Invited users and duration are not passed in by the caller: they are read from the
        // shared cubits at the moment of submitting.
        match.inviteds = locator.get<MatchUsersCubit>().getUsersId();
        match.duration = locator.get<MatchMinutesCubit>().minutes();
        match.game = m_gameId;
        match.platform = m_platformId;
        // The switch may still be on from an earlier platform, so the platform has the last word:
        // lanEnabled true with platform 5 sends false.
        match.lanEnabled = lanEnabled && offersLan(m_platformId);
    } catch (...) {
        Alerts::instance().showAlert(describeError(std::current_exception()));
        return false;
    }
    // This has to come before send: a QCoro task runs at once up to its first suspension, and one
    // that finished without suspending would otherwise have its reset to false overwritten.
    setLoading(true);
    QCoro::connect(send(std::move(match)), this, [] {});
    return true;
}

QCoro::Task<> MatchFormSubmit::send(CreateMatch match)
{
    // The form can be destroyed while the reply is awaited, so the guarded pointer is tested
    // before any member is touched again.
    QPointer<MatchFormSubmit> self(this);
    const MatchService service;
    const QJsonObject body = match.toJson();
    const QJsonObject reply = co_await service.matchPostRequest(body);
    if (!self)
        co_return;
    if (reply.contains(u"message"_s))
        Alerts::instance().showErrorServerAlert(reply.toVariantMap());
    else
        finishCreation();
    // Going to the match list may already have taken the form away.
    if (self)
        setLoading(false);
}

void MatchFormSubmit::finishCreation()
{
    Toasts::instance().show(Toasts::Success,
                            TranslationProvider::instance().text(u"CREATE_MATCH.MATCH_CREATED"_s),
                            createdToastMs);
    auto &locator = ServiceLocator::instance();
    // The shared holders are restored before the route changes, and created is emitted while the
    // form is still there to empty its fields. Navigation stays last because it may destroy this
    // object.
    locator.get<MatchMinutesCubit>().restoreMinutes();
    locator.get<MatchUsersCubit>().restore();
    locator.get<PlatformGamesBloc>().add(RestorePlatformsGamesState{});
    locator.get<MatchesBloc>().add(RestoreMatchesState{});
    emit created();
    locator.get<Router>().goNamed(u"matches"_s);
}

void MatchFormSubmit::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
