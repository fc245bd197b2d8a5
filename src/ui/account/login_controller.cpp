/*
 * Runs the sign-in request for the form and cleans up the user name it shows. A valid pair of
 * values raises the busy flag and starts a coroutine. An accepted sign-in asks UserBloc for the
 * profile and then routes to "/", while a refusal or an exception ends in an alert.
 */
#include "ui/account/login_controller.h"

#include "core/failures.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/user/user_bloc.h"
#include "ui/account/guest_request_limit.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"

#include <QPointer>

LoginController::LoginController(QObject *parent)
    : QObject(parent)
    , m_auth(guestRequestOptions())
{
}

QString LoginController::suggestedUsername(const QVariant &routeExtra) const
{
    // An extra that is missing or holds no map converts to an empty map, which gives an empty text
    // here.
    return withoutSpaces(routeExtra.toMap().value(QStringLiteral("username")).toString());
}

QString LoginController::withoutSpaces(const QString &value) const
{
    return QString(value).remove(u' ');
}

bool LoginController::submit(QString username, QString password)
{
    const FormValidators rules;
    // The minimum length is 0 here, while sign-up and password reset pass their passwordMinLength
    // of 6.
    if (m_busy || !rules.required(username).isEmpty() || !rules.password(password, 0).isEmpty())
        return false;
    setBusy(true);
    QCoro::connect(signIn(std::move(username), std::move(password)), this, [] {});
    return true;
}

QCoro::Task<> LoginController::signIn(QString username, QString password)
{
    QPointer<LoginController> self(this);
    try {
        const QVariantMap reply = co_await m_auth.login(username, password);
        if (!self)
            co_return;
        if (reply.contains(QStringLiteral("error"))) {
            Alerts::instance().showErrorServerAlert(reply);
        } else {
            ServiceLocator::instance().get<UserBloc>().add(GetInfo{});
            ServiceLocator::instance().get<Router>().go(QStringLiteral("/"));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Alerts::instance().showAlert(QString::fromUtf8(error.what()));
    }
    // Success, refusal and exception all arrive here; the early returns skip it because the
    // controller no longer exists.
    setBusy(false);
}

void LoginController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
