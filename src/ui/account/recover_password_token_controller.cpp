/*
 * Leads one reset token from the route to a changed password. The first token starts a lookup of
 * its owner, and the result moves the state from Loading to Ready or Failed. A new password is
 * accepted for sending only in Ready, and a successful change hands the owner's user name to the
 * sign-in route. The coroutines hold a guarded pointer to the controller, since the page may close
 * while they wait.
 */
#include "ui/account/recover_password_token_controller.h"

#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/account/guest_request_limit.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"
#include "ui/components/toasts.h"

#include <QPointer>

namespace {

void goTo(const QString &location, const QVariant &extra = {})
{
    ServiceLocator::instance().get<Router>().go(location, extra);
}

} // namespace

RecoverPasswordTokenController::RecoverPasswordTokenController(QObject *parent)
    : QObject(parent)
    , m_auth(guestRequestOptions())
{
    // One shot, so a failed lookup leads away once and not every three seconds; as a member, the
    // timer also dies with the controller and cannot redirect after the page is gone.
    m_redirect.setSingleShot(true);
    connect(&m_redirect, &QTimer::timeout, this, [] { goTo(QStringLiteral("/")); });
}

void RecoverPasswordTokenController::setToken(const QString &token)
{
    if (!m_token.isEmpty() || token.isEmpty())
        return;
    m_token = token;
    emit tokenChanged();
    QCoro::connect(loadOwner(m_token), this, [] {});
}

void RecoverPasswordTokenController::setRouteParameters(const QVariantMap &parameters)
{
    // Stored before setToken runs, because tokenChanged also announces routeParameters and a
    // reader woken by it must find the new map.
    m_routeParameters = parameters;
    setToken(parameters.value(QStringLiteral("token")).toString());
}

QCoro::Task<> RecoverPasswordTokenController::loadOwner(QString token)
{
    QPointer<RecoverPasswordTokenController> self(this);
    try {
        const User owner = co_await m_users.getUserInfoByExternalToken(token);
        if (!self)
            co_return;
        // The owner's fields are filled before setState, since stateChanged is the signal that
        // makes readers fetch userName and userImage again.
        m_userName = owner.name;
        m_userImage = owner.image;
        m_username = owner.username;
        setState(Ready);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        setState(Failed);
        m_redirect.start(failureRedirectMs);
    }
}

bool RecoverPasswordTokenController::submit(QString password)
{
    // Requiring Ready also ensures that the owner's user name has been stored by the time
    // leadToSignIn passes it on.
    if (m_busy || m_state != Ready || !FormValidators().password(password, passwordMinLength).isEmpty())
        return false;
    setBusy(true);
    QCoro::connect(updatePassword(m_token, std::move(password)), this, [] {});
    return true;
}

QCoro::Task<> RecoverPasswordTokenController::updatePassword(QString token, QString password)
{
    QPointer<RecoverPasswordTokenController> self(this);
    QVariantMap reply;
    // The catch blocks just record what went wrong; reporting waits until after the check of self,
    // so one check covers success and failure alike.
    QVariantMap failure;
    bool failed = false;
    const QJsonObject body{{QStringLiteral("password"), password}};
    try {
        reply = co_await m_auth.updatePassword(body, token);
    } catch (const HttpFailure &error) {
        failed = true;
        // An HttpFailure keeps its own message, while other exceptions are replaced by the general
        // network reply.
        failure.insert(QStringLiteral("message"), error.message());
    } catch (const std::exception &) {
        failed = true;
        failure = Alerts::networkErrorReply();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failed) {
        Alerts::instance().showErrorServerAlert(failure);
        co_return;
    }
    if (reply.contains(QStringLiteral("error"))) {
        Alerts::instance().showErrorServerAlert(reply);
        co_return;
    }
    leadToSignIn();
}

void RecoverPasswordTokenController::leadToSignIn()
{
    Toasts::instance().show(
        Toasts::Success,
        TranslationProvider::instance().text(QStringLiteral("RECOVER_PASSWORD.PASSWORD_UPDATED")), toastMs);
    // The key must stay "username", because LoginController::suggestedUsername looks it up under
    // that name in the route's extra.
    goTo(QStringLiteral("/login"), QVariantMap{{QStringLiteral("username"), m_username}});
}

void RecoverPasswordTokenController::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void RecoverPasswordTokenController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
