#pragma once

#include "shell/sentry_dsn.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

// The body of one delivery: an envelope with one item, three lines of
// compact JSON ended by line feeds: the envelope header (event_id, sent_at,
// dsn), the item header (type "event" or "transaction", length of the payload
// in bytes) and the payload itself.
class SentryEnvelope {
public:
    static QByteArray forEvent(const QJsonObject &event, const SentryDsn &dsn, const QDateTime &sentAt);
    static QByteArray forTransaction(const QJsonObject &transaction, const SentryDsn &dsn,
                                     const QDateTime &sentAt);
};
