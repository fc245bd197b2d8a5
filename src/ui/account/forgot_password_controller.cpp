/*
 * Asks the mail service for a password-recovery message and turns the outcome into a toast, an
 * alert or a signal. The address is checked and the busy flag raised before the coroutine starts.
 * When the answer or an exception comes back, the flag is lowered first and the outcome reported
 * after it.
 */
#include "ui/account/forgot_password_controller.h"

#include "i18n/translation_provider.h"
#include "ui/account/guest_request_limit.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"
#include "ui/components/toasts.h"

#include <QJsonObject>
#include <QPointer>

ForgotPasswordController::ForgotPasswordController(QObject *parent)
    : QObject(parent)
    , m_mail(guestRequestOptions())
{
}

bool ForgotPasswordController::submit(QString email)
{
    if (m_busy || !FormValidators().email(email).isEmpty())
        return false;
    setBusy(true);
    QCoro::connect(request(std::move(email)), this, [] {});
    return true;
}

QCoro::Task<> ForgotPasswordController::request(QString email)
{
    // The controller can be destroyed while the request is suspended; the pointer is then null,
    // and both ways of resuming check it before they touch a member.
    QPointer<ForgotPasswordController> self(this);
    try {
        const QJsonValue answer = co_await m_mail.restorePassword(email);
        if (!self)
            co_return;
        setBusy(false);
        // A refusal comes as a normal answer with an "error" key, so the catch block below does
        // not see it.
        if (answer.toObject().contains(QStringLiteral("error"))) {
            Alerts::instance().showErrorServerAlert(answer.toObject().toVariantMap());
            co_return;
        }
        emit sent();
        Toasts::instance().show(
            Toasts::Success,
            TranslationProvider::instance().text(QStringLiteral("RECOVER_PASSWORD.EMAIL_SENDED")), toastMs);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        Toasts::instance().show(Toasts::Error, QString::fromUtf8(error.what()), toastMs);
    }
}

void ForgotPasswordController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
