#pragma once

#include "core/failures.h"
#include "core/moment.h"
#include "core/strict_json.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// Reading and writing steps shared by the service records, on top of the
// strict readers of StrictJson.
namespace RecordJson {

// The value whose position the integer under the key gives. Anything else (a
// missing key, null, a text, a fraction, a position outside the order) gives
// the first value: the service's records that fall back rather than fail.
template <typename E> E positionOrFirst(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!StrictJson::isInteger(value))
        return static_cast<E>(0);
    return EnumInfo::atPositionOrFirst<E>(value.toInteger());
}

// The value at a required integer position; a position outside the order
// fails with a RangeError.
template <typename E> E requirePosition(const QJsonObject &object, const QString &key)
{
    const qint64 position = StrictJson::requireInt(object, key);
    const auto value = EnumInfo::atPosition<E>(position);
    if (!value) {
        throw RangeError(QStringLiteral("key \"%1\": %2 is no position of %3 (0 to %4)")
                             .arg(key)
                             .arg(position)
                             .arg(QString::fromLatin1(QMetaEnum::fromType<E>().enumName()))
                             .arg(EnumInfo::count<E>() - 1));
    }
    return *value;
}

template <typename E> QJsonValue position(E value)
{
    return EnumInfo::position(value);
}

// The platform whose games-database id an integer gives; an id outside the
// catalogue fails with a RangeError.
PlatformId toPlatform(const QJsonValue &value, const QString &what);
PlatformId requirePlatform(const QJsonObject &object, const QString &key);
QList<PlatformId> requirePlatformList(const QJsonObject &object, const QString &key);
QList<qint64> requireIntList(const QJsonObject &object, const QString &key);

// The name errors give the item at `index` of the list under `key`.
QString itemName(const QString &key, qsizetype index);

// Every item of the list under the key, each an object read by T::fromJson.
template <typename T> QList<T> requireRecordList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = StrictJson::requireArray(object, key);
    QList<T> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue item = array.at(i);
        // The item is named only when it is no object (toObject then throws).
        records.append(T::fromJson(item.isObject() ? item : StrictJson::toObject(item, itemName(key, i))));
    }
    return records;
}

template <typename T> QList<OrderedJsonObject> writeRecordList(const QList<T> &records)
{
    QList<OrderedJsonObject> objects;
    objects.reserve(records.size());
    for (const T &record : records)
        objects.append(record.toOrderedJson());
    return objects;
}

QJsonValue date(const Moment &moment);
QJsonValue dateOrNull(const std::optional<Moment> &moment);
QJsonValue textOrNull(const std::optional<QString> &text);
QJsonArray textList(const QStringList &texts);
QJsonArray intList(const QList<qint64> &numbers);
QJsonArray platformList(const QList<PlatformId> &platforms);

// Decodes a whole JSON text, which must hold an object, and reads T from it.
template <typename T> T fromJsonText(const QByteArray &text)
{
    return T::fromJson(StrictJson::parseObject(text));
}

} // namespace RecordJson
