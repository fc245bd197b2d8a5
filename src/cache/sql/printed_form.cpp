/*
 * Turns values into display text through overloads: lists end in the string list form, and records
 * are assembled from field texts that are already printed.
 */
#include "cache/sql/printed_form.h"

namespace PrintedForm {

QString value(const QString &text)
{
    return text;
}

QString value(qint64 integer)
{
    return QString::number(integer);
}

QString value(bool boolean)
{
    return boolean ? QStringLiteral("true") : QStringLiteral("false");
}

QString value(const Moment &moment)
{
    return moment.toString();
}

QString value(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString value(const QList<PlatformId> &platforms)
{
    QStringList parts;
    // Resolves to the enumeration template in the header.
    for (PlatformId platform : platforms)
        parts << value(platform);
    return value(parts);
}

QString record(const QString &className, const Fields &fields)
{
    QStringList parts;
    // Fields keep their given order: id 1 and name a under "User" give "User(id: 1, name: a)", and
    // no fields give "User()".
    for (const auto &[name, text] : fields)
        parts << name + QStringLiteral(": ") + text;
    return className + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace PrintedForm
