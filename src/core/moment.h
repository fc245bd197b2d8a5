#pragma once

#include <QString>

#include <compare>
#include <optional>

// A point in time with microsecond precision that is either local or UTC, as
// the service's dates are. QDateTime keeps only milliseconds, so moments are
// kept as microseconds since the Unix epoch plus the UTC flag; the range of a
// moment is the 64-bit range of that count (about years -290308 to 294247).
// Years are astronomical, as in ISO 8601: year 0 is 1 BC.
class Moment {
public:
    Moment() = default;
    static Moment fromMicrosecondsSinceEpoch(qint64 micros, bool utc = false);
    // A count outside the range of a moment throws RangeError.
    static Moment fromMillisecondsSinceEpoch(qint64 millis, bool utc = false);
    static Moment fromSecondsSinceEpoch(qint64 seconds, bool utc = false);
    // The current moment, local, with the clock's microseconds.
    static Moment now();

    // Strict ISO-8601 reading: a date, optionally "T" or a blank and a time with
    // an optional fraction, optionally "Z" or a numeric offset. A zone makes a
    // UTC moment, no zone a local one. Anything else, and any moment outside
    // the range, gives none.
    static std::optional<Moment> parse(const QString &text);

    qint64 microsecondsSinceEpoch() const { return m_micros; }
    // Whole milliseconds, rounded toward minus infinity.
    qint64 millisecondsSinceEpoch() const;
    // Whole seconds, rounded toward minus infinity.
    qint64 secondsSinceEpoch() const;
    bool isUtc() const { return m_utc; }

    Moment toLocal() const { return fromMicrosecondsSinceEpoch(m_micros, false); }
    Moment toUtc() const { return fromMicrosecondsSinceEpoch(m_micros, true); }
    Moment addMicroseconds(qint64 micros) const
    {
        return fromMicrosecondsSinceEpoch(m_micros + micros, m_utc);
    }
    Moment addSeconds(qint64 seconds) const { return addMicroseconds(seconds * 1000000); }
    // This moment with its fraction of a second dropped (toward minus infinity).
    Moment wholeSeconds() const { return fromSecondsSinceEpoch(secondsSinceEpoch(), m_utc); }

    // "2024-05-01T10:20:30.123" with three more digits when the microseconds
    // are not zero and "Z" for UTC; years outside 0 to 9999 as a sign and six
    // digits ("-000044"), the form `parse` reads back.
    QString toIsoString() const;
    // "2024-05-01 10:20:30.123", same rules otherwise.
    QString toString() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;

    // Same instant and same flag.
    bool operator==(const Moment &other) const = default;
    bool isBefore(const Moment &other) const { return m_micros < other.m_micros; }
    bool isAfter(const Moment &other) const { return m_micros > other.m_micros; }
    bool isAtSameMomentAs(const Moment &other) const { return m_micros == other.m_micros; }

private:
    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond;
    };
    Fields fields() const;
    QString format(QChar separator) const;

    qint64 m_micros = 0;
    bool m_utc = false;
};
