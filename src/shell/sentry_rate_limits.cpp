/*
 * Keeps one moment per category until which sending has to pause. update turns a reply's status
 * and headers into such moments, and isLimited compares one of them with the time it is given. The
 * clock is never read here: callers pass now, in both calls.
 */
#include "shell/sentry_rate_limits.h"

#include <QList>

#include <cmath>
#include <optional>

namespace {

// A week: a longer wait asked by a faulty reply still ends.
constexpr double longestWaitSeconds = 7 * 24 * 3600;
constexpr qint64 defaultWaitSeconds = 60;

std::optional<qint64> seconds(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    // The cap comes before the cast, so a huge number can't overflow qint64. Rounding up avoids
    // sending too early: "2.1" gives 3 seconds.
    return qint64(std::ceil(std::min(value, longestWaitSeconds)));
}

using Category = SentryRateLimits::Category;

constexpr std::array<Category, 2> categories{Category::error, Category::transaction};

QByteArray nameOf(Category category)
{
    return category == Category::error ? QByteArrayLiteral("error") : QByteArrayLiteral("transaction");
}

bool covers(const QByteArray &categories, Category wanted)
{
    if (categories.trimmed().isEmpty())
        return true;
    for (const QByteArray &category : categories.split(';')) {
        // Names are compared whole, so a category this client doesn't send matches neither of its
        // own.
        if (category.trimmed() == nameOf(wanted))
            return true;
    }
    return false;
}

// The longest wait of the quotas that cover the category, when any does.
std::optional<qint64> waitFor(const QByteArray &rateLimits, Category category)
{
    std::optional<qint64> longest;
    for (const QByteArray &quota : rateLimits.split(',')) {
        const QList<QByteArray> fields = quota.split(':');
        const std::optional<qint64> wait = seconds(fields.value(0));
        // A quota without a category field or with an unusable number is skipped and the others
        // still count. "60:error, 120:transaction;error" gives 120 for both categories; "60:error"
        // alone gives none for transaction.
        if (fields.size() < 2 || !wait || !covers(fields.at(1), category))
            continue;
        longest = std::max(longest.value_or(0), *wait);
    }
    return longest;
}

std::optional<QDateTime> retryMoment(const QByteArray &retryAfter, const QDateTime &now)
{
    if (const auto wait = seconds(retryAfter))
        return now.addSecs(*wait);
    // An HTTP date ends in "GMT", which Qt's RFC 2822 reader does not take.
    QString text = QString::fromLatin1(retryAfter.trimmed());
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(3) + QStringLiteral("+0000");
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    // A date already past is returned as it is, and so imposes no wait.
    return std::min(date, now.addSecs(qint64(longestWaitSeconds)));
}

} // namespace

void SentryRateLimits::update(int status, const QByteArray &retryAfter, const QByteArray &rateLimits,
                              const QDateTime &now)
{
    // Read whatever the status, so a quota announced with a 200 pauses later sends too.
    if (!rateLimits.trimmed().isEmpty()) {
        for (Category category : categories) {
            if (const auto wait = waitFor(rateLimits, category))
                limitUntil(category, now.addSecs(*wait));
        }
        return;
    }
    if (status != 429)
        return;
    const QDateTime until = retryMoment(retryAfter, now).value_or(now.addSecs(defaultWaitSeconds));
    for (Category category : categories)
        limitUntil(category, until);
}

bool SentryRateLimits::isLimited(const QDateTime &now, Category category) const
{
    const QDateTime &until = m_until.at(std::size_t(category));
    // A category that was never limited holds an invalid moment. At the exact moment the wait is
    // over.
    return until.isValid() && now < until;
}

void SentryRateLimits::limitUntil(Category category, const QDateTime &moment)
{
    QDateTime &until = m_until.at(std::size_t(category));
    // Waits are only ever extended: a 60 second wait that arrives while 120 seconds remain changes
    // nothing.
    if (!until.isValid() || moment > until)
        until = moment;
}
