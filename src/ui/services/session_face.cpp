#include "ui/services/session_face.h"

#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/components/toasts.h"

#include <QPointer>

void SessionFace::logout()
{
    if (m_loggingOut)
        return;
    setLoggingOut(true);
    QCoro::connect(logoutAndLeave(), this, [] {});
}

QCoro::Task<> SessionFace::logoutAndLeave()
{
    QPointer<SessionFace> self(this);
    QString failure;
    try {
        co_await logoutApp();
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    setLoggingOut(false);
    if (!failure.isEmpty()) {
        Toasts::instance().show(Toasts::Error,
                                TranslationProvider::instance().text(QStringLiteral("HEADER.LOGOUT_FAILED")),
                                Toasts::apiErrorDurationMs);
        emit logoutFailed(failure);
    }
    // Whatever the outcome, "/" leads to what the client now is: the signed-in
    // home, which loads the session's data again, or the guest pages.
    ServiceLocator::instance().get<Router>().go(QStringLiteral("/"));
}

void SessionFace::setLoggingOut(bool loggingOut)
{
    m_loggingOut = loggingOut;
    emit loggingOutChanged();
}
