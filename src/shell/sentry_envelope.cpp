#include "shell/sentry_envelope.h"

#include <QJsonDocument>

namespace {

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray SentryEnvelope::forEvent(const QJsonObject &event, const SentryDsn &dsn, const QDateTime &sentAt)
{
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject header{
        {QStringLiteral("event_id"), event.value(QStringLiteral("event_id"))},
        {QStringLiteral("sent_at"), sentAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("dsn"), dsn.toString()},
    };
    const QJsonObject itemHeader{
        {QStringLiteral("type"), QStringLiteral("event")},
        {QStringLiteral("length"), qint64(payload.size())},
    };
    return line(header) + line(itemHeader) + payload + '\n';
}
