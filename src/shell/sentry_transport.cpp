#include "shell/sentry_transport.h"

#include "shell/sentry_rate_limits.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// A stalled endpoint must not keep a delivery open for ever.
constexpr int transferTimeoutMs = 30000;

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

SentryTransport::Outcome outcomeOf(int status)
{
    if (status >= 200 && status <= 299)
        return SentryTransport::Outcome::accepted;
    if (status == 429)
        return SentryTransport::Outcome::rateLimited;
    if (status >= 400 && status <= 499)
        return SentryTransport::Outcome::rejected;
    return SentryTransport::Outcome::failed;
}

} // namespace

struct SentryTransport::State {
    SentryDsn dsn;
    QByteArray auth;
    QNetworkAccessManager manager;
    SentryRateLimits limits;
};

SentryTransport::SentryTransport(SentryDsn dsn, QString version)
    : m_state(std::make_shared<State>())
{
    m_state->auth = "Sentry sentry_version=7, sentry_key=" + dsn.publicKey().toUtf8() +
                    ", sentry_client=quorvane-native/" + version.toUtf8();
    m_state->dsn = std::move(dsn);
}

QByteArray SentryTransport::authHeader() const
{
    return m_state->auth;
}

bool SentryTransport::isRateLimited() const
{
    return m_state->limits.isLimited(QDateTime::currentDateTimeUtc());
}

QCoro::Task<SentryTransport::Outcome> SentryTransport::send(QByteArray envelope) const
{
    const std::shared_ptr<State> state = m_state;
    if (state->limits.isLimited(QDateTime::currentDateTimeUtc()))
        co_return Outcome::rateLimited;

    QNetworkRequest request(state->dsn.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", state->auth);
    request.setTransferTimeout(transferTimeoutMs);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(state->manager.post(request, envelope));
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Outcome::failed;
    state->limits.update(status.toInt(), reply->rawHeader("Retry-After"),
                         reply->rawHeader("X-Sentry-Rate-Limits"), QDateTime::currentDateTimeUtc());
    co_return outcomeOf(status.toInt());
}
