#include "api/redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

// The service's routes (see the *_service.cpp files) whose segments carry a
// person's data; a segment that starts with ":" is variable.
const QList<QStringList> &personalRoutes()
{
    static const QList<QStringList> routes{
        {QStringLiteral("user"), QStringLiteral("user-exists"), QStringLiteral(":username"),
         QStringLiteral(":email")},
        {QStringLiteral("user"), QStringLiteral("search"), QStringLiteral(":text")},
        {QStringLiteral("user"), QStringLiteral("search-to-invite"), QStringLiteral(":text")},
    };
    return routes;
}

bool isVariable(const QString &segment)
{
    return segment.startsWith(QLatin1Char(':'));
}

// The route's literal segments match the path's segments from `start` on.
bool matchesAt(const QStringList &segments, qsizetype start, const QStringList &route)
{
    for (qsizetype index = 0; index < route.size(); ++index) {
        if (!isVariable(route.at(index)) && route.at(index) != segments.at(start + index))
            return false;
    }
    return true;
}

// The path with a personal route's variable segments replaced; the route
// may follow a base path of the service's address, and the last placeholder
// also stands for any segments after it.
QString personalPathRedacted(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QStringList &route : personalRoutes()) {
        for (qsizetype start = 1; start + route.size() <= segments.size(); ++start) {
            if (matchesAt(segments, start, route))
                return (segments.mid(0, start) + route).join(QLatin1Char('/'));
        }
    }
    return path;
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
    const QString path = address.path(QUrl::FullyEncoded);
    const QString redactedPath = personalPathRedacted(path);
    if (redactedPath == path)
        return url(address);
    QUrl redacted = address;
    redacted.setPath(redactedPath, QUrl::TolerantMode);
    return url(redacted);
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
