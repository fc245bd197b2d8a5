/*
 * Collects failures per field and turns them into one exception, so a caller learns of all
 * recorded problems at once.
 */
#include "cache/sql/integrity_report.h"

#include "core/failures.h"

QString IntegrityReport::notNullableMessage()
{
    return QStringLiteral(
        "This column is not nullable and doesn't have a default value. Null fields thus can't be "
        "inserted.");
}

QString IntegrityReport::requiredMessage()
{
    return QStringLiteral("This value was required, but isn't present");
}

void IntegrityReport::add(QString field, QString message)
{
    m_failures.append({std::move(field), std::move(message)});
}

// Does nothing without failures. Otherwise each one becomes a line such as "• id: This value was
// required, but isn't present", in the order they were added.
void IntegrityReport::throwIfInvalid(const QString &printedRecord) const
{
    if (isValid())
        return;
    QString text =
        QStringLiteral("Sorry, ") + printedRecord + QStringLiteral(" cannot be used for that because: \n");
    for (const Failure &failure : m_failures)
        text +=
            QStringLiteral("• ") + failure.field + QStringLiteral(": ") + failure.message + QLatin1Char('\n');
    throw InvalidDataError(text);
}
