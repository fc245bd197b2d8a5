#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// Addresses of REST calls: the configured base address, read at each call,
// followed by an endpoint path. Values placed into an address are
// percent-encoded so that they cannot change its structure.
namespace ApiAddress {

using QueryItem = std::pair<QString, QString>;

// The configuration value "API_URL"; a missing key throws.
QString baseUrl();
// A text as one path segment: everything but unreserved characters encoded,
// "/", "?", "#", "&" and "+" included. A whole "." or ".." would change the
// address and throws ArgumentError.
QString segment(const QString &value);
// A text as a query name or value, "+" and "&" included.
QString queryComponent(const QString &value);
// base + path (already holding encoded segments) + the query items in order.
QUrl build(const QString &base, const QString &path, const QList<QueryItem> &query = {});
// "API_URL" + path + query.
QUrl api(const QString &path, const QList<QueryItem> &query = {});

} // namespace ApiAddress
