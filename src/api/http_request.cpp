/*
 * Looks up and replaces request headers by name, ignoring case, in a plain list.
 */
#include "api/http_request.h"

static bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const Header &header : headers) {
        if (sameName(header.first, name))
            return header.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const Header &h) { return sameName(h.first, name); });
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Dropping every match before the append leaves one entry: setting "accept" over "Accept"
    // keeps just the new spelling, at the end.
    headers.removeIf([&](const Header &h) { return sameName(h.first, name); });
    headers.append({name, value});
}
