/*
 * Splits a project address into origin, path prefix, project id and key, and builds both the
 * upload address and the plain address back from those parts.
 */
#include "shell/sentry_dsn.h"

#include <QRegularExpression>

namespace {

bool isNumber(const QString &text)
{
    // "\z" matches only at the very end, whereas "$" would also accept a line break after the
    // digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+\\z"));
    return digits.match(text).hasMatch();
}

} // namespace

std::optional<SentryDsn> SentryDsn::parse(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || url.userName().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString path = url.path();
    // The last slash parts prefix and project: "/a/b/42" gives "/a/b" and "42", and envelopeUrl
    // then makes "/a/b/api/42/envelope/". For "/42" the prefix is empty.
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(lastSlash + 1);
    if (lastSlash < 0 || !isNumber(project))
        return std::nullopt;

    SentryDsn dsn;
    dsn.m_origin.setScheme(scheme);
    dsn.m_origin.setHost(url.host());
    // Without a port in the text this passes on -1, which leaves the port unset.
    dsn.m_origin.setPort(url.port());
    dsn.m_pathPrefix = path.left(lastSlash);
    dsn.m_projectId = project;
    dsn.m_publicKey = url.userName();
    return dsn;
}

QUrl SentryDsn::envelopeUrl() const
{
    QUrl url = m_origin;
    url.setPath(m_pathPrefix + QStringLiteral("/api/") + m_projectId + QStringLiteral("/envelope/"));
    return url;
}

QString SentryDsn::toString() const
{
    QUrl url = m_origin;
    url.setUserName(m_publicKey);
    url.setPath(m_pathPrefix + QLatin1Char('/') + m_projectId);
    return url.toString(QUrl::FullyEncoded);
}
