/*
 * Gives typed access to the members of one JSON object and hands the member's path to each
 * conversion, so that errors can say where they arose. Fallbacks replace only absent or null
 * members; a wrong type still throws.
 */
#include "updater/core/json/update_json_object_reader.h"

// m_object is declared before m_path and so is initialised first; swapping the two fields would
// pass an already moved path to toObject.
UpdateJsonObjectReader::UpdateJsonObjectReader(const UpdateJsonValue &object, QString path)
    : m_object(object.toObject(path))
    , m_path(std::move(path))
{
}

// With path "release" and key "notes" this gives "release.notes".
QString UpdateJsonObjectReader::pathOf(const QString &key) const
{
    return m_path + QLatin1Char('.') + key;
}

bool UpdateJsonObjectReader::has(const QString &key) const
{
    return !m_object.member(key).isNull();
}

QString UpdateJsonObjectReader::text(const QString &key, const QString &fallback) const
{
    // A present but empty text is returned as it is, without the fallback.
    return optionalText(key).value_or(fallback);
}

std::optional<QString> UpdateJsonObjectReader::optionalText(const QString &key) const
{
    const UpdateJsonValue member = m_object.member(key);
    if (member.isNull())
        return std::nullopt;
    return member.toText(pathOf(key));
}

qint64 UpdateJsonObjectReader::integer(const QString &key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> UpdateJsonObjectReader::optionalInteger(const QString &key) const
{
    const UpdateJsonValue member = m_object.member(key);
    if (member.isNull())
        return std::nullopt;
    return member.toInteger(pathOf(key));
}

bool UpdateJsonObjectReader::boolean(const QString &key, bool fallback) const
{
    const UpdateJsonValue member = m_object.member(key);
    if (member.isNull())
        return fallback;
    return member.toBool(pathOf(key));
}
