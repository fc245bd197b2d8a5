/*
 * Converts field values to JSON and back, checking the JSON type on the way in. The template
 * fromJson deals with null and missing values first and then picks a reader by field type. Readers
 * that take the optional flag end in refuse on a mismatch, which gives none or throws. Date-times
 * and byte arrays throw even for an optional field, and text lists fall back to an empty list. The
 * default serializer is a single pointer shared by the whole process.
 */
#include "cache/sql/value_serializer.h"

#include "cache/sql/string_list_converter.h"
#include "core/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>

namespace {

// Null until setDefault is called; atomic, so one thread can set it while others read it.
std::atomic<const ValueSerializer *> installedDefault = nullptr;

// Returning nullopt_t lets one function serve readers of different types, as it converts to any
// std::optional.
std::nullopt_t refuse(const QString &requested, const QJsonValue &json, bool optional)
{
    if (optional)
        return std::nullopt;
    throw TypeError(QStringLiteral("Expected %1, got %2").arg(requested, StrictJson::typeName(json)));
}

} // namespace

const ValueSerializer &ValueSerializer::plain()
{
    // Made on first use and kept until the process exits, so references to it can be held.
    static const ValueSerializer serializer;
    return serializer;
}

const ValueSerializer &ValueSerializer::defaultSerializer()
{
    const ValueSerializer *serializer = installedDefault.load();
    return serializer ? *serializer : plain();
}

void ValueSerializer::setDefault(const ValueSerializer &serializer)
{
    // Only the address is kept, so the serializer must outlive its use through defaultSerializer.
    installedDefault.store(&serializer);
}

QJsonValue ValueSerializer::toJson(const QByteArray &bytes) const
{
    QJsonArray array;
    // Plain char may be signed; the cast keeps each number in 0 to 255, so the byte 0xFF is
    // written as 255 and not -1.
    for (char byte : bytes)
        array.append(int(static_cast<unsigned char>(byte)));
    return array;
}

QJsonValue ValueSerializer::toJson(const QStringList &list) const
{
    return QJsonArray::fromStringList(list);
}

QJsonValue ValueSerializer::dateTimeToJson(const Moment &moment) const
{
    return moment.millisecondsSinceEpoch();
}

std::optional<QString> ValueSerializer::readText(const QJsonValue &json, bool optional)
{
    if (json.isString())
        return json.toString();
    return refuse(QStringLiteral("text"), json, optional);
}

std::optional<qint64> ValueSerializer::readInteger(const QJsonValue &json, bool optional)
{
    if (StrictJson::isInteger(json))
        return json.toInteger();
    return refuse(QStringLiteral("an integer"), json, optional);
}

std::optional<double> ValueSerializer::readReal(const QJsonValue &json, bool optional)
{
    if (json.isDouble())
        return json.toDouble();
    return refuse(QStringLiteral("a number"), json, optional);
}

std::optional<bool> ValueSerializer::readBoolean(const QJsonValue &json, bool optional)
{
    if (json.isBool())
        return json.toBool();
    return refuse(QStringLiteral("a boolean"), json, optional);
}

std::optional<Moment> ValueSerializer::readDateTime(const QJsonValue &json)
{
    if (StrictJson::isInteger(json))
        return Moment::fromMillisecondsSinceEpoch(json.toInteger(), false);
    // Other JSON types go in as their text form, so the parser decides on them and the error
    // message can show the value.
    const QString text = json.isString() ? json.toString() : StringListConverter::elementText(json);
    const auto moment = Moment::parse(text);
    if (!moment)
        throw TypeError(QStringLiteral("Invalid date format: ") + text);
    return moment;
}

std::optional<QByteArray> ValueSerializer::readBytes(const QJsonValue &json)
{
    if (!json.isArray())
        throw TypeError(QStringLiteral("Expected a list of bytes, got ") + StrictJson::typeName(json));
    QByteArray bytes;
    for (const QJsonValue &element : json.toArray()) {
        if (!StrictJson::isInteger(element))
            throw TypeError(QStringLiteral("Expected a byte, got ") + StrictJson::typeName(element));
        // Only the low eight bits are kept: 255 gives 0xFF, 256 gives 0 and -1 gives 0xFF.
        bytes.append(char(element.toInteger() & 0xff));
    }
    return bytes;
}

std::optional<QStringList> ValueSerializer::readTextList(const QJsonValue &json)
{
    QJsonArray array;
    if (json.isArray()) {
        array = json.toArray();
    } else if (json.isString()) {
        // Text that does not parse gives a null document, which is not an array, so it ends in the
        // same empty list. Unlike StringListConverter::fromSql, nothing is logged.
        const QJsonDocument document = QJsonDocument::fromJson(json.toString().toUtf8());
        if (!document.isArray())
            return QStringList();
        array = document.array();
    } else {
        return QStringList();
    }
    QStringList list;
    for (const QJsonValue &element : array)
        list << StringListConverter::elementText(element);
    return list;
}

std::optional<QList<std::optional<QString>>> ValueSerializer::readOptionalTextList(const QJsonValue &json,
                                                                                   bool optional)
{
    // A string holding JSON array text is refused here, although readTextList accepts it.
    if (!json.isArray())
        return refuse(QStringLiteral("a list"), json, optional);
    QList<std::optional<QString>> list;
    for (const QJsonValue &element : json.toArray()) {
        // Tested before elementText, which would turn null into the text "null": ["a", null] reads
        // as "a" and none.
        if (element.isNull())
            list << std::nullopt;
        else
            list << StringListConverter::elementText(element);
    }
    return list;
}
