#pragma once

#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>
#include <utility>

// The printed forms of records and their values: "UserData(id: u1, ...)",
// texts without quotes, "null" for none, "MatchStatus.waiting" for an
// enumeration value, "2024-05-01 10:20:30.000" for a date-time, "[a, b]" for
// a list, and "Value(x)" or "Value.absent()" for a partial-update slot.
namespace PrintedForm {

QString value(const QString &text);
QString value(qint64 integer);
QString value(bool boolean);
QString value(const Moment &moment);
QString value(const QStringList &list);
QString value(const QList<PlatformId> &platforms);

template <typename E>
requires std::is_enum_v<E> QString value(E enumeration)
{
    return EnumInfo::text(enumeration);
}

template <typename T> QString value(const std::optional<T> &optional)
{
    return optional ? value(*optional) : QStringLiteral("null");
}

template <typename T> QString value(const Value<T> &slot)
{
    return slot.present() ? QStringLiteral("Value(") + value(slot.value()) + QLatin1Char(')')
                          : QStringLiteral("Value.absent()");
}

using Fields = QList<std::pair<QString, QString>>;

// "ClassName(field: value, field: value)"
QString record(const QString &className, const Fields &fields);

} // namespace PrintedForm
