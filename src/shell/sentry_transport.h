#pragma once

#include "shell/sentry_dsn.h"
#include "shell/sentry_rate_limits.h"

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <memory>

// How long a delivery may take and how much of the endpoint's reply it reads.
struct SentryTransportLimits {
    // From the start until the reply has ended, however steadily it moves.
    std::chrono::milliseconds overall{30000};
    // The reply body is read and dropped; past this many bytes the delivery
    // ends at once.
    qint64 maxReplyBytes = 4 * 1024;
};

// Delivers envelopes to one project's ingestion endpoint over a
// QNetworkAccessManager of the creating thread, and keeps the waits that the
// endpoint asks for: while one runs, nothing is sent. A delivery is tried
// once; a rejected or failed one is not repeated. Copies share the manager and
// the waits; a delivery keeps them alive until it ends. A redirect is followed
// only to the endpoint's own origin (scheme, host and port), so the key and the
// report go nowhere else.
class SentryTransport {
    Q_GADGET

public:
    enum class Outcome {
        // The endpoint took the envelope (a status from 200 to 299).
        accepted,
        // Not sent because a wait runs, or the endpoint answered 429.
        rateLimited,
        // A status from 400 to 499 but 429: this envelope will never be taken.
        rejected,
        // Any other status, or no whole reply (the connection failed, took too
        // long, redirected elsewhere or answered more than maxReplyBytes).
        failed,
    };
    Q_ENUM(Outcome)

    SentryTransport(SentryDsn dsn, QString version, SentryTransportLimits limits = {});

    QCoro::Task<Outcome> send(QByteArray envelope,
                              SentryRateLimits::Category category = SentryRateLimits::Category::error) const;
    // "Sentry sentry_version=7, sentry_key=<key>, sentry_client=quorvane-native/<version>".
    QByteArray authHeader() const;
    bool isRateLimited(SentryRateLimits::Category category = SentryRateLimits::Category::error) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
