#include "api/redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
