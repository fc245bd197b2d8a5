#pragma once

#include <QByteArray>
#include <QDateTime>

#include <array>

// What the ingestion endpoint asks of this client: nothing of a category
// until a moment. "X-Sentry-Rate-Limits" ("seconds:categories:scope..., ..."
// where an empty category list means every category) wins over a 429 reply's
// "Retry-After" (seconds or an HTTP date), which holds every category; a 429
// without a usable header waits a minute. The client sends the categories
// "error" (exception reports) and "transaction" (timings).
class SentryRateLimits {
public:
    enum class Category { error, transaction };

    void update(int status, const QByteArray &retryAfter, const QByteArray &rateLimits, const QDateTime &now);
    bool isLimited(const QDateTime &now, Category category = Category::error) const;

private:
    void limitUntil(Category category, const QDateTime &moment);

    std::array<QDateTime, 2> m_until;
};
