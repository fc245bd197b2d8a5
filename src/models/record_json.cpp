#include "models/record_json.h"

#include "models/platform_catalogue.h"

namespace RecordJson {

PlatformId toPlatform(const QJsonValue &value, const QString &what)
{
    const qint64 rawgId = StrictJson::toInt(value, what);
    const auto platform = PlatformCatalogue::fromRawgId(rawgId);
    if (!platform)
        throw RangeError(
            QStringLiteral("%1: no platform has the games-database id %2").arg(what).arg(rawgId));
    return *platform;
}

PlatformId requirePlatform(const QJsonObject &object, const QString &key)
{
    return toPlatform(object.value(key), QStringLiteral("key \"%1\"").arg(key));
}

QList<PlatformId> requirePlatformList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = StrictJson::requireArray(object, key);
    QList<PlatformId> platforms;
    platforms.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        platforms.append(toPlatform(array.at(i), QStringLiteral("key \"%1\"[%2]").arg(key).arg(i)));
    return platforms;
}

QList<qint64> requireIntList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = StrictJson::requireArray(object, key);
    QList<qint64> numbers;
    numbers.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        numbers.append(StrictJson::toInt(array.at(i), QStringLiteral("key \"%1\"[%2]").arg(key).arg(i)));
    return numbers;
}

QJsonValue date(const Moment &moment) { return moment.toIsoString(); }

QJsonValue dateOrNull(const std::optional<Moment> &moment)
{
    return moment ? QJsonValue(moment->toIsoString()) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray textList(const QStringList &texts) { return QJsonArray::fromStringList(texts); }

QJsonArray intList(const QList<qint64> &numbers)
{
    QJsonArray array;
    for (const qint64 number : numbers)
        array.append(number);
    return array;
}

QJsonArray platformList(const QList<PlatformId> &platforms)
{
    QJsonArray array;
    for (const PlatformId platform : platforms)
        array.append(PlatformCatalogue::rawgId(platform));
    return array;
}

} // namespace RecordJson
