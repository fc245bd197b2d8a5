#pragma once

#include <QByteArray>
#include <QDateTime>

// What the ingestion endpoint asks of this client: no events until a moment.
// "X-Sentry-Rate-Limits" ("seconds:categories:scope..., ..." where an empty
// category list means every category) wins over a 429 reply's "Retry-After"
// (seconds or an HTTP date); a 429 without a usable header waits a minute.
// Only the "error" category matters here: the client sends nothing else.
class SentryRateLimits {
public:
    void update(int status, const QByteArray &retryAfter, const QByteArray &rateLimits, const QDateTime &now);
    bool isLimited(const QDateTime &now) const;
    QDateTime limitedUntil() const { return m_until; }

private:
    void limitUntil(const QDateTime &moment);

    QDateTime m_until;
};
