/*
 * Joins text that is already encoded into one address and has QUrl check the whole in strict mode,
 * so encoding comes before the join: callers encode what goes into the path, and build encodes the
 * query items. The base address is taken as it stands, and a result that QUrl refuses or that has
 * no scheme ends in ArgumentError.
 */
#include "api/api_address.h"

#include "core/configuration.h"
#include "core/failures.h"

namespace ApiAddress {

QString baseUrl()
{
    return Configuration::instance().value(QStringLiteral("API_URL"));
}

QString segment(const QString &value)
{
    // QUrl decodes "%2E" back to "." and the request then drops or climbs the
    // dot segment, so a whole "." or ".." cannot be sent as one segment.
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw ArgumentError(QStringLiteral("\"%1\" cannot be sent as a segment of an address").arg(value));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString queryComponent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl build(const QString &base, const QString &path, const QList<QueryItem> &query)
{
    QString text = base + path;
    for (qsizetype i = 0; i < query.size(); ++i) {
        // A path may bring its own query: "/get?id=7" with the item page=2 becomes
        // "/get?id=7&page=2".
        text += (i == 0 && !path.contains(QLatin1Char('?'))) ? QLatin1Char('?') : QLatin1Char('&');
        text += queryComponent(query[i].first) + QLatin1Char('=') + queryComponent(query[i].second);
    }
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    // A relative address is valid to QUrl, so the empty scheme is what gives away a base address
    // without one.
    if (!url.isValid() || url.scheme().isEmpty())
        throw ArgumentError(QStringLiteral("Invalid address built from the base address: ") +
                            url.errorString());
    return url;
}

QUrl api(const QString &path, const QList<QueryItem> &query)
{
    return build(baseUrl(), path, query);
}

} // namespace ApiAddress
