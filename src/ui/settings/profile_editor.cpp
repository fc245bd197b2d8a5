/*
 * Loads the user's profile for the edit page and saves what the form submits. Both requests are
 * coroutines that hold the editor through a QPointer and note the session number before they
 * suspend, so an answer that arrives after the page has closed or the user has logged out does not
 * reach the user holder. A load ends in Loaded or Failed, and Failed is the one status from which
 * a reconnect loads again. The busy flag spans a save and turns a second one away.
 */
#include "ui/settings/profile_editor.h"

#include "core/debug_output.h"
#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "shell/reconnect_reloader.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "state/games/platform_games_bloc.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/toasts.h"
#include "ui/components/view_log.h"

#include <algorithm>

namespace {

constexpr int updatedToastMs = 2000;

// Rethrows the stored exception to sort it by type: a MapError gives its own map to the alert, and
// anything else counts as a network failure.
QVariantMap refusalOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MapError &refusal) {
        return refusal.map();
    } catch (...) {
        return Alerts::networkErrorReply();
    }
}

// The platform games are asked to load only while their list is empty, so a save does not reload a
// list already filled.
void publishSavedUser(const User &user)
{
    auto &locator = ServiceLocator::instance();
    locator.get<UserBloc>().add(UpdateData{{}, user});
    auto &platformGames = locator.get<PlatformGamesBloc>();
    if (platformGames.state().platformsGames.isEmpty())
        platformGames.add(LoadPlatforms{});
}

} // namespace

ProfileEditor::ProfileEditor(QObject *parent)
    : QObject(parent)
{
    // The reloader may be absent; a failed load is then not repeated.
    if (auto *reloader = ServiceLocator::instance().find<ReconnectReloader>())
        connect(reloader, &ReconnectReloader::reloaded, this, &ProfileEditor::loadAgainAfterFailure);
    load(this);
}

void ProfileEditor::loadAgainAfterFailure()
{
    if (m_status != Failed)
        return;
    m_status = Loading;
    emit statusChanged();
    load(this);
}

void ProfileEditor::submit(const QString &name, const QString &username, const QString &email,
                           int availability)
{
    if (m_busy)
        return;
    setBusy(true);
    // The clamp keeps the cast within positions 0 to 2: 5 becomes 2 and -1 becomes 0.
    save(this, UpdateUser{name, username, email, UserAvailability(std::clamp(availability, 0, 2))});
}

void ProfileEditor::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> ProfileEditor::load(QPointer<ProfileEditor> self)
{
    // A copy in the coroutine's frame, because the editor and its member may be destroyed during
    // the await.
    const UserService service = self->m_service;
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    try {
        const User user = co_await service.getUserInfo();
        if (!self) {
            DebugOutput::write(uiLog(), QStringLiteral("ProfileEditor: Context is not mounted"));
            co_return;
        }
        // After a logout the profile is the user's who left.
        if (!sessions.isCurrent(session))
            co_return;
        ServiceLocator::instance().get<UserBloc>().add(UpdateData{{}, user});
        self->m_user = user;
        self->m_status = Loaded;
    } catch (...) {
        if (!self)
            co_return;
        self->m_status = Failed;
    }
    emit self->statusChanged();
}

QCoro::Task<> ProfileEditor::save(QPointer<ProfileEditor> self, UpdateUser update)
{
    const UserService service = self->m_service;
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    std::exception_ptr failure;
    try {
        const User user = co_await service.updateUser(update);
        if (!self)
            co_return;
        // After a logout the saved profile is the user's who left: neither the
        // holders nor the screen take it.
        if (!sessions.isCurrent(session)) {
            self->setBusy(false);
            co_return;
        }
        Toasts::instance().show(
            Toasts::Success,
            TranslationProvider::instance().text(QStringLiteral("PROFILE.USER_PAGE.UPDATED")), updatedToastMs,
            true);
        publishSavedUser(user);
        emit self->updated();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure from a session that has ended shows no alert, yet busy is still cleared below so
    // the form can submit again.
    if (failure && sessions.isCurrent(session))
        Alerts::instance().showErrorServerAlert(refusalOf(failure));
    self->setBusy(false);
}
