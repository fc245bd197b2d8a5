#include "ui/services/session_face.h"

#include "core/logger.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"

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
        emit logoutFailed(failure);
        co_return;
    }
    ServiceLocator::instance().get<Router>().go(QStringLiteral("/"));
}

void SessionFace::setLoggingOut(bool loggingOut)
{
    m_loggingOut = loggingOut;
    emit loggingOutChanged();
}
