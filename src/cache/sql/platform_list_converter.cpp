/*
 * Converts between a list of platforms and a JSON array of numeric ids, with the catalogue
 * translating each id in both directions.
 */
#include "cache/sql/platform_list_converter.h"

#include "core/failures.h"
#include "core/strict_json.h"
#include "models/platform_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>

QString PlatformListConverter::toSql(const QList<PlatformId> &platforms)
{
    QJsonArray ids;
    for (PlatformId platform : platforms)
        ids.append(PlatformCatalogue::rawgId(platform));
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

QList<PlatformId> PlatformListConverter::fromSql(const QString &text)
{
    // An empty text is answered before parsing, because the JSON parser reports it as an error;
    // toSql itself writes "[]" for an empty list.
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw TypeError(QStringLiteral("The stored platform list is not JSON: ") + error.errorString());
    if (!document.isArray())
        throw TypeError(QStringLiteral("The stored platform list is not a JSON array"));
    QList<PlatformId> platforms;
    for (const QJsonValue &element : document.array()) {
        // An element that is not an integer and an id the catalogue does not know both become
        // nullopt, so one bad element fails the whole read instead of shortening the list.
        const auto platform = StrictJson::isInteger(element)
                                  ? PlatformCatalogue::fromRawgId(element.toInteger())
                                  : std::nullopt;
        if (!platform)
            throw StateError(QStringLiteral("No element"));
        platforms << *platform;
    }
    return platforms;
}
