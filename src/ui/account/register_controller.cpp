/*
 * Carries sign-up through two requests that share one stored model. Step one checks the four texts
 * locally, has the service verify the user name and e-mail address, and stores the texts once they
 * are accepted. Step two joins those texts with the picker's platforms and registers the account.
 * The stepOneVerified flag links the steps: signUp sends nothing while it is false.
 */
#include "ui/account/register_controller.h"

#include "i18n/translation_provider.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/account/guest_request_limit.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"

#include <QPointer>

namespace {

bool passesRules(const RegisterModel &values)
{
    // Each rule answers with an empty text for a good value, so the chain stops at the first
    // complaint; the complaint itself is dropped and the caller learns just yes or no.
    const FormValidators rules;
    return rules.text(values.name, 1, RegisterController::nameMaxLength).isEmpty() &&
           rules.userName(values.username, RegisterController::userNameMaxLength).isEmpty() &&
           rules.requiredEmail(values.email).isEmpty() &&
           rules.password(values.password, RegisterController::passwordMinLength).isEmpty();
}

} // namespace

RegisterController::RegisterController(QObject *parent)
    : QObject(parent)
    , m_auth(guestRequestOptions())
{
}

RegisterModel RegisterController::model() const
{
    // The ids go into a copy, and m_model.platforms is never filled, so repeated calls do not pile
    // them up: with ids 1 and 2 chosen, two calls both give 1, 2.
    RegisterModel model = m_model;
    for (int id : m_platforms.ids())
        model.platforms.append(id);
    return model;
}

bool RegisterController::verify(QString name, QString username, QString email, QString password)
{
    if (m_verifying)
        return false;
    // The new texts stay apart from m_model until the service accepts them, so a refused attempt
    // does not overwrite the stored ones.
    const RegisterModel candidate{
        std::move(name), std::move(username), std::move(email), std::move(password), {}};
    if (!passesRules(candidate)) {
        // A broken rule also takes back the approval left by an earlier successful check.
        setStepOneVerified(false);
        return false;
    }
    setVerifying(true);
    QCoro::connect(runVerification(candidate), this, [] {});
    return true;
}

QCoro::Task<> RegisterController::runVerification(RegisterModel candidate)
{
    QPointer<RegisterController> self(this);
    try {
        const QVariantMap answer = co_await m_auth.verifyUser(candidate.username, candidate.email);
        if (!self)
            co_return;
        // For this request and for registration a "message" key marks a refusal; the sign-in and
        // reset replies are tested for "error" instead.
        if (answer.contains(QStringLiteral("message"))) {
            setStepOneVerified(false);
            Alerts::instance().showErrorServerAlert(answer);
        } else {
            // The texts are stored before the flag and the signal, so whoever reacts to either
            // finds the verified values in model().
            m_model.name = candidate.name;
            m_model.username = candidate.username;
            m_model.email = candidate.email;
            m_model.password = candidate.password;
            setStepOneVerified(true);
            emit verified();
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStepOneVerified(false);
        Alerts::instance().showAlert(QString::fromUtf8(error.what()));
    }
    setVerifying(false);
}

void RegisterController::clearStepOne()
{
    // Just the flag falls: the stored texts remain until the next accepted check replaces them,
    // and signUp refuses in the meantime.
    setStepOneVerified(false);
}

bool RegisterController::signUp()
{
    if (m_signingUp)
        return false;
    // Checked before the step-one flag, so a missing platform brings its alert even when step one
    // is not verified; the flag's own refusal is silent.
    if (m_platforms.isEmpty()) {
        Alerts::instance().showAlert(
            TranslationProvider::instance().text(QStringLiteral("FORM.VALIDATIONS.SELECT_PLATFORMS")));
        return false;
    }
    if (!m_stepOneVerified)
        return false;
    setSigningUp(true);
    // model() is evaluated now, so platform changes made during the request do not alter what is
    // being registered.
    QCoro::connect(runSignUp(model()), this, [] {});
    return true;
}

QCoro::Task<> RegisterController::runSignUp(RegisterModel model)
{
    QPointer<RegisterController> self(this);
    try {
        const QVariantMap answer = co_await m_auth.registerUser(model);
        if (!self)
            co_return;
        if (answer.contains(QStringLiteral("message")))
            Alerts::instance().showErrorServerAlert(answer);
        else
            ServiceLocator::instance().get<Router>().go(QStringLiteral("/"));
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // No answer at all: the form stays as it is and says why.
        Alerts::instance().showErrorServerAlert(Alerts::networkErrorReply());
    }
    setSigningUp(false);
}

void RegisterController::setVerifying(bool verifying)
{
    if (m_verifying == verifying)
        return;
    m_verifying = verifying;
    emit verifyingChanged();
}

void RegisterController::setSigningUp(bool signingUp)
{
    if (m_signingUp == signingUp)
        return;
    m_signingUp = signingUp;
    emit signingUpChanged();
}

void RegisterController::setStepOneVerified(bool verified)
{
    if (m_stepOneVerified == verified)
        return;
    m_stepOneVerified = verified;
    emit stepOneVerifiedChanged();
}
