#include "api/redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace Redaction {

bool isSecretHeader(const QByteArray &name)
{
    static const QList<QByteArray> names{"authorization", "proxy-authorization", "cookie", "set-cookie"};
    return names.contains(name.toLower());
}

bool isSecretKey(const QString &key)
{
    static const QStringList keys{
        QStringLiteral("password"),   QStringLiteral("newpassword"), QStringLiteral("oldpassword"),
        QStringLiteral("token"),      QStringLiteral("accesstoken"), QStringLiteral("refreshtoken"),
        QStringLiteral("resettoken"), QStringLiteral("setupkey"),    QStringLiteral("netbirdsetupkey")};
    return keys.contains(key.toLower());
}

bool isSecretQueryItem(const QString &name)
{
    static const QStringList names{QStringLiteral("key"), QStringLiteral("token"), QStringLiteral("api_key")};
    return names.contains(name.toLower());
}

namespace {

enum class Mode { mask, remove };

QJsonValue transform(const QJsonValue &value, Mode mode)
{
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            if (!isSecretKey(it.key()))
                object.insert(it.key(), transform(it.value(), mode));
            else if (mode == Mode::mask)
                object.insert(it.key(), mask);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(transform(item, mode));
        return array;
    }
    return value;
}

// A route of the service (see the *_service.cpp files) whose address carries
// a person's data: a path segment that starts with ":" is variable and
// stands as itself; `query` names the query items that stand as ":" and
// their name. A route of literal segments alone marks an address that looks
// like a personal route but is not one ("/user/info/multiple").
struct PersonalRoute {
    QStringList segments;
    QStringList query = {};
};

// User ids, a direct chat's conversation id (the friendship of two people),
// user names, e-mail addresses and search texts.
const QList<PersonalRoute> &personalRoutes()
{
    static const QList<PersonalRoute> routes{
        {{QStringLiteral("user"), QStringLiteral("user-exists"), QStringLiteral(":username"),
          QStringLiteral(":email")}},
        {{QStringLiteral("user"), QStringLiteral("search"), QStringLiteral(":text")}},
        {{QStringLiteral("user"), QStringLiteral("search-to-invite"), QStringLiteral(":text")}},
        {{QStringLiteral("user"), QStringLiteral("info"), QStringLiteral("multiple")}},
        {{QStringLiteral("user"), QStringLiteral("info"), QStringLiteral(":id")}},
        {{QStringLiteral("friendship"), QStringLiteral("get")}, {QStringLiteral("id")}},
        {{QStringLiteral("friendship"), QStringLiteral("with")}, {QStringLiteral("user")}},
    };
    return routes;
}

bool isVariable(const QString &segment)
{
    return segment.startsWith(QLatin1Char(':'));
}

// The route's literal segments match the path's segments from `start` on; a
// route of literal segments alone (a route without a variable part) must end
// the path.
bool matchesAt(const QStringList &segments, qsizetype start, const QStringList &route)
{
    for (qsizetype index = 0; index < route.size(); ++index) {
        if (!isVariable(route.at(index)) && route.at(index) != segments.at(start + index))
            return false;
    }
    const bool hasVariable = std::any_of(route.begin(), route.end(), isVariable);
    return hasVariable || start + route.size() == segments.size();
}

// The personal route that the path follows, behind a base path of the
// service's address, and where it starts.
std::optional<std::pair<PersonalRoute, qsizetype>> personalRouteOf(const QStringList &segments)
{
    for (const PersonalRoute &route : personalRoutes()) {
        for (qsizetype start = 1; start + route.segments.size() <= segments.size(); ++start) {
            if (matchesAt(segments, start, route.segments))
                return std::make_pair(route, start);
        }
    }
    return std::nullopt;
}

// The address with a personal route's variable segments replaced (the last
// placeholder also stands for any segments after it) and its personal query
// items' values replaced by ":" and their name.
QUrl personalPartsRedacted(const QUrl &address)
{
    const QStringList segments = address.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    const auto found = personalRouteOf(segments);
    if (!found)
        return address;
    const auto &[route, start] = *found;
    QUrl redacted = address;
    if (std::any_of(route.segments.begin(), route.segments.end(), isVariable))
        redacted.setPath((segments.mid(0, start) + route.segments).join(QLatin1Char('/')),
                         QUrl::TolerantMode);
    if (route.query.isEmpty() || !address.hasQuery())
        return redacted;
    QStringList items;
    for (const QString &item : address.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString encodedName = item.left(equals < 0 ? item.size() : equals);
        const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
        items << (route.query.contains(name) ? encodedName + QStringLiteral("=:") + name : item);
    }
    redacted.setQuery(items.join(QLatin1Char('&')), QUrl::TolerantMode);
    return redacted;
}

QJsonValue codeOf(const QJsonValue &value)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_.\\- ]{1,64}$"));
    if (value.isString())
        return code.match(value.toString()).hasMatch() ? value : QJsonValue(mask);
    if (value.isArray()) {
        QJsonArray codes;
        for (const QJsonValue &item : value.toArray())
            codes.append(item.isString() ? codeOf(item) : QJsonValue(mask));
        return codes;
    }
    return value.isDouble() || value.isBool() ? value : QJsonValue(mask);
}

} // namespace

QJsonValue masked(const QJsonValue &value)
{
    return transform(value, Mode::mask);
}

QJsonValue masked(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    return masked(QJsonValue::fromVariant(value));
}

QJsonValue withoutSecrets(const QJsonValue &value)
{
    return transform(value, Mode::remove);
}

QString url(const QUrl &address)
{
    const QUrl cleaned = address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::RemoveQuery);
    if (!address.hasQuery())
        return cleaned.toString(QUrl::FullyEncoded);
    QStringList items;
    for (const QString &item : address.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        items << (isSecretQueryItem(name)
                      ? item.left(equals < 0 ? item.size() : equals) + QLatin1Char('=') + mask
                      : item);
    }
    return cleaned.toString(QUrl::FullyEncoded) + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

QString reportedUrl(const QUrl &address)
{
    return url(personalPartsRedacted(address));
}

QJsonValue replySummary(const QJsonValue &body)
{
    if (body.isNull() || body.isUndefined())
        return QJsonValue::Null;
    QJsonObject summary{{QStringLiteral("length"), text(body).size()}};
    if (body.isObject()) {
        const QJsonObject map = body.toObject();
        for (const QString &key : {QStringLiteral("message"), QStringLiteral("error")}) {
            const QJsonValue value = map.value(key);
            if (!value.isUndefined() && !value.isNull())
                summary.insert(key, codeOf(value));
        }
    }
    return summary;
}

QString text(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::number(value.toDouble(), 'g', 17);
}

} // namespace Redaction
