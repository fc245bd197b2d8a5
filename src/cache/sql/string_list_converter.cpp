/*
 * Stores a list of text as JSON array text and reads it back. Reading goes through a parse, a
 * check for an array and then elementText for each element, so numbers, booleans and nested values
 * in the array also come back as text.
 */
#include "cache/sql/string_list_converter.h"

#include "cache/cache_log.h"
#include "core/debug_output.h"
#include "core/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

QString StringListConverter::toSql(const QStringList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList StringListConverter::fromSql(const QString &text)
{
    // Empty text is not valid JSON, so without this return it would be logged as a parse error.
    if (text.isEmpty() || text == QLatin1String("[]"))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        DebugOutput::write(cacheLog(), QStringLiteral("Error parsing string list: ") + error.errorString());
        return {};
    }
    if (!document.isArray()) {
        DebugOutput::write(cacheLog(),
                           QStringLiteral("Error parsing string list: the stored text is not a JSON array"));
        return {};
    }
    QStringList list;
    for (const QJsonValue &element : document.array())
        list << elementText(element);
    return list;
}

QString StringListConverter::elementText(const QJsonValue &element)
{
    switch (element.type()) {
    case QJsonValue::String:
        return element.toString();
    case QJsonValue::Double:
        // An integer is printed from its 64-bit value, since a double cannot hold every integer
        // above 2^53.
        if (StrictJson::isInteger(element))
            return QString::number(element.toInteger());
        // The shortest digits that read back as the same double: 0.1 gives "0.1".
        return QString::number(element.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return element.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    // A null becomes text instead of being skipped, so the list keeps its length: ["a", null]
    // reads as "a" and "null".
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}
