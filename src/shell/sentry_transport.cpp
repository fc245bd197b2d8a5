/*
 * Posts one envelope per send and sorts the reply into an Outcome. send checks the category's wait
 * in the shared State, posts, and suspends until the reply finishes, while a DeliveryWatch may
 * abort it. The status and headers of a completed reply update the waits before the outcome is
 * returned, so the next send from any copy already sees them.
 */
#include "shell/sentry_transport.h"

#include "core/address_policy.h"
#include "shell/sentry_rate_limits.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

struct ReplyDeleter {
    // The coroutine may resume from within the reply's own finished signal, so deletion is left to
    // the event loop.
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

// Ends a delivery's reply when the overall limit passes, when it redirects to
// another origin or when its body, read and dropped as it arrives, passes the
// bound.
class DeliveryWatch : public QObject {
public:
    DeliveryWatch(QNetworkReply *reply, const QUrl &origin, const SentryTransportLimits &limits)
        : m_reply(reply)
        , m_maxBytes(limits.maxReplyBytes)
    {
        // One byte over the bound is enough to show that it was passed: with 4096, Qt buffers at
        // most 4097 bytes.
        reply->setReadBufferSize(limits.maxReplyBytes + 1);
        m_overall.setSingleShot(true);
        connect(&m_overall, &QTimer::timeout, this, &DeliveryWatch::end);
        m_overall.start(limits.overall);
        // Under the user-verified policy a redirect waits for redirectAllowed. Each target is
        // compared with the address first posted to, not with the previous hop.
        connect(reply, &QNetworkReply::redirected, this, [this, origin](const QUrl &target) {
            if (AddressPolicy::isSameOrigin(origin, target))
                emit m_reply->redirectAllowed();
            else
                end();
        });
        connect(reply, &QNetworkReply::readyRead, this, &DeliveryWatch::drop);
    }

    bool ended() const { return m_ended; }

private:
    void drop()
    {
        m_bytes += m_reply->read(m_maxBytes + 1).size();
        if (m_bytes > m_maxBytes)
            end();
    }

    void end()
    {
        if (m_ended || m_reply->isFinished())
            return;
        // Set before abort, which emits finished and can resume send at once, where ended() is
        // read. Nothing may touch members after the abort, as the watch may be gone by then.
        m_ended = true;
        m_overall.stop();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    bool m_ended = false;
    QTimer m_overall;
};

} // namespace

struct SentryTransport::State {
    SentryDsn dsn;
    QByteArray auth;
    SentryTransportLimits transportLimits;
    QNetworkAccessManager manager;
    SentryRateLimits limits;
};

SentryTransport::SentryTransport(SentryDsn dsn, QString version, SentryTransportLimits limits)
    : m_state(std::make_shared<State>())
{
    m_state->transportLimits = limits;
    m_state->auth = "Sentry sentry_version=7, sentry_key=" + dsn.publicKey().toUtf8() +
                    ", sentry_client=quorvane-native/" + version.toUtf8();
    // Moved last, because the key is read from dsn above.
    m_state->dsn = std::move(dsn);
}

QByteArray SentryTransport::authHeader() const
{
    return m_state->auth;
}

bool SentryTransport::isRateLimited(SentryRateLimits::Category category) const
{
    return m_state->limits.isLimited(QDateTime::currentDateTimeUtc(), category);
}

QCoro::Task<SentryTransport::Outcome> SentryTransport::send(QByteArray envelope,
                                                            SentryRateLimits::Category category) const
{
    // The transport may be destroyed while this coroutine is suspended. Declared first, this copy
    // is released last, so the manager outlives the reply.
    const std::shared_ptr<State> state = m_state;
    if (state->limits.isLimited(QDateTime::currentDateTimeUtc(), category))
        co_return Outcome::rateLimited;

    QNetworkRequest request(state->dsn.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", state->auth);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(state->manager.post(request, envelope));
    // Declared after the reply, so the watch, which holds a plain pointer to it, is destroyed
    // first.
    DeliveryWatch watch(reply.get(), request.url(), state->transportLimits);
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted reply may already carry a status, such as a 200 with too long a body, so ended()
    // is asked as well. The waits stay unchanged here.
    if (watch.ended() || !status.isValid())
        co_return Outcome::failed;
    state->limits.update(status.toInt(), reply->rawHeader("Retry-After"),
                         reply->rawHeader("X-Sentry-Rate-Limits"), QDateTime::currentDateTimeUtc());
    co_return outcomeOf(status.toInt());
}
