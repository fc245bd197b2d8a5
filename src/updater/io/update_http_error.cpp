/*
 * Carries a failed request's address, retry hint and optional status beside its message, and
 * labels that message when turned to text.
 */
#include "updater/io/update_http_error.h"

UpdateHttpError::UpdateHttpError(QString message, QUrl uri, bool retryable, std::optional<int> status)
    : UpdateError(std::move(message))
    , m_uri(std::move(uri))
    , m_retryable(retryable)
    , m_status(status)
{
}

QString UpdateHttpError::toString() const
{
    return QStringLiteral("HttpException: ") + message();
}
