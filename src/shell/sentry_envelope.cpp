/*
 * Packs one event or transaction into the bytes of an envelope: a header line, an item header line
 * and the payload, each ended by a line break. Both public functions share one builder and differ
 * only in the item type.
 */
#include "shell/sentry_envelope.h"

#include <QJsonDocument>

namespace {

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray envelope(const QJsonObject &event, const QString &type, const SentryDsn &dsn,
                    const QDateTime &sentAt)
{
    // Serialized first because the item header states its size, counted in UTF-8 bytes and without
    // the closing line break. Compact form keeps the JSON on one line.
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject header{
        {QStringLiteral("event_id"), event.value(QStringLiteral("event_id"))},
        {QStringLiteral("sent_at"), sentAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("dsn"), dsn.toString()},
    };
    const QJsonObject itemHeader{
        {QStringLiteral("type"), type},
        {QStringLiteral("length"), qint64(payload.size())},
    };
    return line(header) + line(itemHeader) + payload + '\n';
}

} // namespace

QByteArray SentryEnvelope::forEvent(const QJsonObject &event, const SentryDsn &dsn, const QDateTime &sentAt)
{
    return envelope(event, QStringLiteral("event"), dsn, sentAt);
}

QByteArray SentryEnvelope::forTransaction(const QJsonObject &transaction, const SentryDsn &dsn,
                                          const QDateTime &sentAt)
{
    return envelope(transaction, QStringLiteral("transaction"), dsn, sentAt);
}
