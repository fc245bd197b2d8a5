/*
 * Builds the texts of the failure types. The message is fixed at construction and kept twice, as
 * QString and as UTF-8; each toString() override decides how it is presented, so code that catches
 * the base type by reference still gets the text of the actual one.
 */
#include "core/failures.h"

// m_utf8 is built from the member because the parameter has been moved from by then; this relies
// on m_message being declared first. The pointer what() returns lives as long as this object.
Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString Exception::toString() const
{
    return QStringLiteral("Exception: ") + message();
}

QString TypeError::toString() const
{
    return QStringLiteral("TypeError: ") + message();
}

// The prefix is a phrase rather than the class name, as in StateError.
QString ArgumentError::toString() const
{
    return QStringLiteral("Invalid argument(s): ") + message();
}

QString StateError::toString() const
{
    return QStringLiteral("Bad state: ") + message();
}

QString RangeError::toString() const
{
    return QStringLiteral("RangeError: ") + message();
}

QString DatabaseError::toString() const
{
    return QStringLiteral("DatabaseError: ") + message();
}

QString InvalidDataError::toString() const
{
    return QStringLiteral("InvalidDataException: ") + message();
}

// Entries come in key order, as QVariantMap sorts them: code 5 and error "x" give "{code: 5,
// error: x}". An empty map gives "{}".
static QString describeMap(const QVariantMap &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value().toString();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// The base is initialised first, so the map is described before it is moved into the member.
MapError::MapError(QVariantMap map)
    : Exception(describeMap(map))
    , m_map(std::move(map))
{
}

QString MapError::toString() const
{
    return message();
}

HttpFailure::HttpFailure(Kind kind, Request request, QString message, std::optional<int> status,
                         QVariant body)
    : Exception(std::move(message))
    , m_kind(kind)
    , m_request(std::move(request))
    , m_status(status)
    , m_body(std::move(body))
{
}

// Returns a copy with another message and leaves this failure unchanged.
HttpFailure HttpFailure::withMessage(QString message) const
{
    return HttpFailure(m_kind, m_request, std::move(message), m_status, m_body);
}

QString HttpFailure::kindName(Kind kind)
{
    switch (kind) {
    case Kind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case Kind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case Kind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Kind::badCertificate:
        return QStringLiteral("badCertificate");
    case Kind::badResponse:
        return QStringLiteral("badResponse");
    case Kind::cancelled:
        // This name differs from its enumerator.
        return QStringLiteral("cancel");
    case Kind::connectionError:
        return QStringLiteral("connectionError");
    case Kind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString HttpFailure::toString() const
{
    // Both values go into one arg() call, so a "%1" inside the message is not taken for a
    // placeholder.
    return QStringLiteral("HttpFailure [%1]: %2").arg(kindName(m_kind), message());
}
