/*
 * Writes a breadcrumb as a JSON object, leaving out the message or data when empty.
 */
#include "shell/breadcrumb.h"

QJsonObject Breadcrumb::toJson() const
{
    const bool typed = category == QLatin1String("http") || category == QLatin1String("navigation");
    // Converted to UTC before formatting: 14:00 at two hours ahead of UTC is written as 12:00,
    // with milliseconds and a closing Z.
    QJsonObject object{
        {QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("type"), typed ? category : QStringLiteral("default")},
        {QStringLiteral("category"), category},
        {QStringLiteral("level"), level},
    };
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), message);
    if (!data.isEmpty())
        object.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    return object;
}
