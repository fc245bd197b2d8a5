/*
 * Runs the deletion as one guarded request, followed by a separate sign-out. confirm() raises the
 * running flag and starts a coroutine that holds the object only through a QPointer, so the view
 * may vanish while the reply is pending. After an accepted deletion the sign-out continues in a
 * static coroutine that touches no member.
 */
#include "ui/settings/account_deletion.h"

#include "core/failures.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/components/alerts.h"
#include "ui/components/toasts.h"
#include "ui/components/view_log.h"

#include <QCoroTimer>

#include <chrono>

namespace {

// The alert for a failed request: the reply's body, or "NETWORK_ERROR"
// without one. Other failures show nothing.
void showRequestFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        const QVariantMap body = failure.body().toMap();
        // A body that is not a map also converts to an empty one and takes the network reply.
        Alerts::instance().showErrorServerAlert(body.isEmpty() ? Alerts::networkErrorReply() : body);
    } catch (...) {
        Logger(uiLog(), QStringLiteral("account deletion")).handle(std::current_exception());
    }
}

} // namespace

AccountDeletion::AccountDeletion(QObject *parent)
    : QObject(parent)
{
}

void AccountDeletion::confirm(const QString &password)
{
    if (m_running)
        return;
    setRunning(true);
    deleteAccount(this, password);
}

void AccountDeletion::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

QCoro::Task<> AccountDeletion::deleteAccount(QPointer<AccountDeletion> self, QString password)
{
    // Copied before the wait, because self may be null once the reply arrives.
    const UserService service = self->m_service;
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        answer = co_await service.deleteUser(password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->setRunning(false);
    if (failure) {
        showRequestFailure(failure);
        co_return;
    }
    // Only a boolean true passes: a missing key, the text "true" or the number 1 all lead to the
    // alert.
    if (answer.value(QStringLiteral("ok")) != QJsonValue(true)) {
        Alerts::instance().showErrorServerAlert(answer.toVariantMap());
        co_return;
    }
    Toasts::instance().show(
        Toasts::Error,
        TranslationProvider::instance().text(QStringLiteral("PROFILE.USER_PAGE.ACCOUNT_DELETED")),
        deletedToastMs, false);
    // A handler of deleted() may destroy the object, so nothing after this line uses self.
    emit self->deleted();
    signOutAndLeave();
}

QCoro::Task<> AccountDeletion::signOutAndLeave()
{
    try {
        co_await logoutApp();
    } catch (...) {
        // logoutApp logged it; the user stays where they are.
        co_return;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(landingDelayMs));
    if (auto *router = ServiceLocator::instance().find<Router>())
        router->go(QStringLiteral("/"));
}
