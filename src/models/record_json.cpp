/*
 * Turns JSON values into platforms and number lists for the service records, and turns dates,
 * texts and lists back into JSON values. The platform readers meet in one template that maps a
 * games-database id through PlatformCatalogue; the list readers first have
 * StrictJson::requireArray fetch the array. A bad value ends the read with an exception, so a
 * caller gets a complete result or none. The writers keep the order of their input.
 */
#include "models/record_json.h"

#include "models/platform_catalogue.h"

namespace RecordJson {

namespace {

QString keyLabel(const QString &key)
{
    return QStringLiteral("key \"%1\"").arg(key);
}
// The index counts from 0, so the third item under "platforms" is named key "platforms"[2].
QString itemLabel(const QString &key, qsizetype index)
{
    return QStringLiteral("key \"%1\"[%2]").arg(key).arg(index);
}

// `what` builds the value's name, which only a failure needs; a value that is
// no integer goes to the strict reader, which names it and throws.
template <typename What> PlatformId platformOf(const QJsonValue &value, const What &what)
{
    const qint64 rawgId = StrictJson::isInteger(value) ? value.toInteger() : StrictJson::toInt(value, what());
    const auto platform = PlatformCatalogue::fromRawgId(rawgId);
    // An integer that the catalogue doesn't know ends here, so the dereference below has a value.
    if (!platform)
        throw RangeError(
            QStringLiteral("%1: no platform has the games-database id %2").arg(what()).arg(rawgId));
    return *platform;
}

} // namespace

PlatformId toPlatform(const QJsonValue &value, const QString &what)
{
    return platformOf(value, [&what] { return what; });
}

PlatformId requirePlatform(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, which is no integer and so fails in the strict
    // reader under the key's label.
    return platformOf(object.value(key), [&key] { return keyLabel(key); });
}

QList<PlatformId> requirePlatformList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = StrictJson::requireArray(object, key);
    QList<PlatformId> platforms;
    platforms.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        platforms.append(platformOf(array.at(i), [&key, i] { return itemLabel(key, i); }));
    return platforms;
}

QList<qint64> requireIntList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = StrictJson::requireArray(object, key);
    QList<qint64> numbers;
    numbers.reserve(array.size());
    // One number is appended per item, so numbers.size() is the index of the item in hand: with
    // two read, a bad third one is named [2].
    for (const QJsonValue &item : array)
        numbers.append(StrictJson::isInteger(item) ? item.toInteger()
                                                   : StrictJson::toInt(item, itemLabel(key, numbers.size())));
    return numbers;
}

QString itemName(const QString &key, qsizetype index)
{
    return itemLabel(key, index);
}

QJsonValue date(const Moment &moment)
{
    return moment.toIsoString();
}

QJsonValue dateOrNull(const std::optional<Moment> &moment)
{
    return moment ? QJsonValue(moment->toIsoString()) : QJsonValue(QJsonValue::Null);
}

// Only an absent text becomes null; a present but empty one is written as "".
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray textList(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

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
