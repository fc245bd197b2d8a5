#pragma once

#include "updater/core/json/update_json_value.h"

#include <optional>

// Reads the members of one JSON object for a record. A member whose value is
// null counts as absent; a present value of the wrong JSON type throws
// TypeError naming the member's path.
class UpdateJsonObjectReader {
public:
    // Throws TypeError when `object` is not an object.
    UpdateJsonObjectReader(const UpdateJsonValue &object, QString path);

    bool has(const QString &key) const;
    UpdateJsonValue value(const QString &key) const { return m_object.member(key); }

    QString text(const QString &key, const QString &fallback = QString()) const;
    std::optional<QString> optionalText(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;

private:
    QString pathOf(const QString &key) const;

    UpdateJsonValue m_object;
    QString m_path;
};
