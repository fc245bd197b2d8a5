/*
 * Sends the chosen platform identifiers and, on an accepted answer, hands the returned user to the
 * shared blocs. The request may outlast both the page and the session: the session number taken at
 * the start decides whether the answer still counts, while the page pointer decides only whether
 * the outcome is shown. The busy flag admits one save at a time.
 */
#include "ui/settings/platforms_editor.h"

#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "state/games/platform_games_bloc.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/toasts.h"

#include <QJsonArray>

namespace {

void publishAcceptedUser(const User &user)
{
    auto &locator = ServiceLocator::instance();
    locator.get<UserBloc>().add(UpdateData{{}, user});
    auto &platformGames = locator.get<PlatformGamesBloc>();
    platformGames.add(RestorePlatformsGamesState{});
    platformGames.add(LoadPlatforms{});
}

void showRefusal()
{
    Toasts::instance().show(
        Toasts::Error,
        TranslationProvider::instance().text(QStringLiteral("PROFILE.USER_PAGE.ERRORS.ERROR_UPDATING")),
        PlatformsEditor::resultToastMs, true);
}

void showSaved()
{
    Toasts::instance().show(
        Toasts::Success,
        TranslationProvider::instance().text(QStringLiteral("PROFILE.PLATFORMS_PAGE.SUCCESS")),
        PlatformsEditor::resultToastMs, true);
}

void takeAnswer(const QPointer<PlatformsEditor> &page, const QJsonObject &answer)
{
    // A refusal can come as an ordinary reply with an "error" key, not only as an exception.
    if (answer.contains(u"error")) {
        if (page)
            showRefusal();
        return;
    }
    // Published before the page check, so an answer that lands after the page closed still updates
    // the blocs.
    publishAcceptedUser(User::fromJson(answer));
    if (page) {
        showSaved();
        emit page->saved();
    }
}

// No answer came: the service may never have seen the request.
bool isTransportFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return !http.hasReply();
    } catch (...) {
        return false;
    }
}

// The identifiers 3 and 7 become {"platforms": [3, 7]}.
QJsonObject platformsBody(const QList<int> &ids)
{
    QJsonArray platforms;
    for (int id : ids)
        platforms.append(id);
    return {{QStringLiteral("platforms"), platforms}};
}

} // namespace

PlatformsEditor::PlatformsEditor(QObject *parent)
    : QObject(parent)
{
    for (qint64 id : ServiceLocator::instance().get<UserBloc>().state().platforms)
        m_initialIds.append(int(id));
}

void PlatformsEditor::save(const QList<int> &ids)
{
    if (m_busy)
        return;
    // Refused before the busy flag goes up, so the user can choose and save again at once.
    if (ids.isEmpty()) {
        Toasts::instance().show(
            Toasts::Error,
            TranslationProvider::instance().text(QStringLiteral("FORM.VALIDATIONS.SELECT_PLATFORMS")),
            emptyToastMs, true);
        return;
    }
    setBusy(true);
    send(this, ids);
}

void PlatformsEditor::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> PlatformsEditor::send(QPointer<PlatformsEditor> self, QList<int> ids)
{
    const UserService service = self->m_service;
    const QJsonObject body = platformsBody(ids);
    const SessionLifetime &sessions = SessionLifetime::instance();
    // Taken before the wait, so a logout in the meantime can be noticed afterwards.
    const quint64 session = sessions.current();
    std::exception_ptr failure;
    try {
        const QJsonObject answer = co_await service.userPutRequest(body);
        // After a logout the answer belongs to the user who left.
        if (sessions.isCurrent(session))
            takeAnswer(self, answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a logout, or once the page is gone, a failure stays silent. Exceptions thrown while
    // the answer is being taken arrive here too.
    if (failure && self && sessions.isCurrent(session)) {
        if (isTransportFailure(failure))
            Alerts::instance().showErrorServerAlert(Alerts::networkErrorReply());
        else
            showRefusal();
    }
    // Checked again because a handler of saved() may have destroyed the page. The flag comes down
    // even when the session has ended, so the editor does not stay locked.
    if (self)
        self->setBusy(false);
}
