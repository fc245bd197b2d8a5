#pragma once

#include "core/failures.h"
#include "core/moment.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

// Turns the values of the cache rows' fields into JSON and back. This plain
// serializer writes a date-time as integer milliseconds since the epoch;
// CustomValueSerializer, installed as the default when the cache opens, writes
// ISO-8601 text instead. Reading is the same for both:
// - null (or a missing key) gives none for an optional field and fails a required one;
// - a list of text takes an array's elements' text forms or a JSON array text,
//   and gives an empty list for anything else;
// - a date-time takes integer milliseconds (local) or ISO-8601 text;
// - a real number accepts an integer; a byte array an array of integers;
// - otherwise the value must have the requested JSON type: a value of another
//   type gives none for an optional field and fails a required one.
// Failures throw TypeError.
class ValueSerializer {
public:
    virtual ~ValueSerializer() = default;

    // The process-wide default: plain until the cache installs CustomValueSerializer.
    static const ValueSerializer &defaultSerializer();
    static void setDefault(const ValueSerializer &serializer);
    static const ValueSerializer &plain();

    QJsonValue toJson(const QString &text) const { return text; }
    QJsonValue toJson(qint64 integer) const { return integer; }
    QJsonValue toJson(bool boolean) const { return boolean; }
    QJsonValue toJson(double real) const { return real; }
    QJsonValue toJson(const Moment &moment) const { return dateTimeToJson(moment); }
    QJsonValue toJson(const QByteArray &bytes) const;
    QJsonValue toJson(const QStringList &list) const;
    template <typename T> QJsonValue toJson(const std::optional<T> &value) const
    {
        return value ? toJson(*value) : QJsonValue(QJsonValue::Null);
    }

    template <typename T> T fromJson(const QJsonValue &json) const
    {
        if constexpr (isOptional<T>::value) {
            if (json.isNull() || json.isUndefined())
                return std::nullopt;
            return read<typename T::value_type>(json, true);
        } else {
            if (json.isNull() || json.isUndefined())
                throw TypeError(QStringLiteral("A required value is null"));
            return *read<T>(json, false);
        }
    }

protected:
    virtual QJsonValue dateTimeToJson(const Moment &moment) const;

private:
    template <typename T> struct isOptional : std::false_type {
    };
    template <typename T> struct isOptional<std::optional<T>> : std::true_type {
    };

    template <typename T> static std::optional<T> read(const QJsonValue &json, bool optional)
    {
        if constexpr (std::is_same_v<T, QString>)
            return readText(json, optional);
        else if constexpr (std::is_same_v<T, qint64>)
            return readInteger(json, optional);
        else if constexpr (std::is_same_v<T, double>)
            return readReal(json, optional);
        else if constexpr (std::is_same_v<T, bool>)
            return readBoolean(json, optional);
        else if constexpr (std::is_same_v<T, Moment>)
            return readDateTime(json);
        else if constexpr (std::is_same_v<T, QByteArray>)
            return readBytes(json);
        else if constexpr (std::is_same_v<T, QStringList>)
            return readTextList(json);
        else if constexpr (std::is_same_v<T, QList<std::optional<QString>>>)
            return readOptionalTextList(json, optional);
        else
            static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }

    static std::optional<QString> readText(const QJsonValue &json, bool optional);
    static std::optional<qint64> readInteger(const QJsonValue &json, bool optional);
    static std::optional<double> readReal(const QJsonValue &json, bool optional);
    static std::optional<bool> readBoolean(const QJsonValue &json, bool optional);
    static std::optional<Moment> readDateTime(const QJsonValue &json);
    static std::optional<QByteArray> readBytes(const QJsonValue &json);
    static std::optional<QStringList> readTextList(const QJsonValue &json);
    static std::optional<QList<std::optional<QString>>> readOptionalTextList(const QJsonValue &json,
                                                                             bool optional);
};
