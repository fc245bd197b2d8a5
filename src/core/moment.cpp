/*
 * Keeps a point in time as 64-bit microseconds since the Unix epoch, with a flag that selects UTC
 * or local time for its calendar fields. Text enters through IsoScanner, which checks the grammar
 * only; Moment::parse() then checks the ranges and computes the microseconds. On the way out,
 * fields() splits the count into calendar parts and format() writes them in a form that parse()
 * accepts. The split rounds down, so moments before 1970 work like later ones.
 */
#include "core/moment.h"

#include "core/failures.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <limits>

namespace {

// C++ division truncates towards zero, so the quotient is lowered when the signs differ and a
// remainder is left: -1 / 1000 gives 0, corrected to -1.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --q;
    return q;
}

// From the remainder, so that the earliest moment's quotient is never multiplied back.
qint64 floorMod(qint64 value, qint64 divisor)
{
    // Pairs with floorDiv(): for -1 and 1000 the remainder -1 becomes 999, and -1 * 1000 + 999 is
    // -1 again.
    const qint64 remainder = value % divisor;
    return remainder != 0 && ((remainder < 0) != (divisor < 0)) ? remainder + divisor : remainder;
}

// Reads the strict ISO-8601 grammar by hand (a regular expression per date
// costs more than the rest of a record):
//   date  = ( [+-] 6 digits | 4 digits ) "-" MM "-" DD
//   time  = [T ] HH [ ":" MM [ ":" SS [ [.,] digits+ ] ] ]
//   zone  = "Z" | [+-] HH [ [":"] MM ]      (only after a time)
// Digits are ASCII only. Years are astronomical: "0000" is 1 BC, "-000001" 2 BC.
class IsoScanner {
public:
    // Holds a view only, so the text must outlive the scanner. A scanner is good for one scan, as
    // the position is never reset.
    explicit IsoScanner(QStringView text)
        : m_text(text)
    {
    }

    // Parts absent from the text keep these defaults, so a date alone means midnight. The numbers
    // are as written, with no range check.
    struct Parts {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
        bool hasZone = false;
        int zoneSign = 1, zoneHours = 0, zoneMinutes = 0;
    };

    std::optional<Parts> scan()
    {
        Parts parts;
        if (!scanDate(parts))
            return std::nullopt;
        if (!atEnd() && !scanTime(parts))
            return std::nullopt;
        // Anything left over, even a trailing space, makes the whole text invalid.
        if (!atEnd())
            return std::nullopt;
        return parts;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    bool peekIs(char16_t c) const { return !atEnd() && m_text[m_at] == c; }
    // Moves on only when the character matches, so callers can try alternatives in turn.
    bool take(char16_t c)
    {
        if (!peekIs(c))
            return false;
        ++m_at;
        return true;
    }
    bool digitAt(qsizetype at) const
    {
        return at < m_text.size() && m_text[at] >= u'0' && m_text[at] <= u'9';
    }
    // Exactly `count` digits as a number.
    bool digits(int count, int &value)
    {
        // A failure may leave the position partway through the digits; that is harmless because
        // callers then give up the whole scan.
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!digitAt(m_at))
                return false;
            value = value * 10 + (m_text[m_at++].unicode() - u'0');
        }
        return true;
    }

    bool scanDate(Parts &parts)
    {
        if (peekIs(u'+') || peekIs(u'-')) {
            const bool negative = peekIs(u'-');
            ++m_at;
            // A sign demands exactly six digits, so "+2024-01-01" is refused.
            if (!digits(6, parts.year))
                return false;
            // "-000000" has no meaning: year zero is written "0000" or "+000000".
            if (negative && parts.year == 0)
                return false;
            if (negative)
                parts.year = -parts.year;
        } else if (!digits(4, parts.year)) {
            return false;
        }
        return take(u'-') && digits(2, parts.month) && take(u'-') && digits(2, parts.day);
    }

    bool scanTime(Parts &parts)
    {
        if (!take(u'T') && !take(u' '))
            return false;
        if (!digits(2, parts.hour))
            return false;
        if (take(u':')) {
            if (!digits(2, parts.minute))
                return false;
            if (take(u':')) {
                if (!digits(2, parts.second))
                    return false;
                // A separator must be followed by at least one digit, and a fraction is read only
                // after seconds.
                if ((take(u'.') || take(u',')) && !scanFraction(parts))
                    return false;
            }
        }
        return atEnd() || scanZone(parts);
    }

    // First six digits of the fraction as microseconds; further digits are cut.
    bool scanFraction(Parts &parts)
    {
        if (!digitAt(m_at))
            return false;
        int count = 0;
        for (; digitAt(m_at); ++m_at, ++count) {
            // Digits past the sixth are consumed but not counted in the value, so ".1234567" gives
            // 123456. The loop below scales short fractions up: ".5" becomes 500000.
            if (count < 6)
                parts.micros = parts.micros * 10 + (m_text[m_at].unicode() - u'0');
        }
        for (; count < 6; ++count)
            parts.micros *= 10;
        return true;
    }

    bool scanZone(Parts &parts)
    {
        parts.hasZone = true;
        if (take(u'Z'))
            return true;
        if (!peekIs(u'+') && !peekIs(u'-'))
            return false;
        parts.zoneSign = peekIs(u'-') ? -1 : 1;
        ++m_at;
        if (!digits(2, parts.zoneHours))
            return false;
        // Accepts "+05", "+0530" and "+05:30"; once a colon or a digit follows the hours, two
        // minute digits are required.
        if (take(u':') || digitAt(m_at))
            return digits(2, parts.zoneMinutes);
        return true;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// QDate counts no year zero: astronomical year 0 is its year -1.
int toQDateYear(int astronomical)
{
    // Year 0 becomes -1 and year -1 becomes -2; toAstronomicalYear() is the exact inverse.
    return astronomical > 0 ? astronomical : astronomical - 1;
}
int toAstronomicalYear(int qdateYear)
{
    return qdateYear > 0 ? qdateYear : qdateYear + 1;
}

// QDate's Julian day number of 1970-01-01, subtracted to count days from the epoch.
constexpr qint64 unixEpochJulianDay = 2440588;

// whole * unit + extra, or none when that leaves the 64-bit range of microseconds.
std::optional<qint64> checkedMicros(qint64 whole, qint64 unit, qint64 extra)
{
    // In 128 bits: the earliest moment's whole seconds alone lie below the range.
    const __int128 total = __int128(whole) * unit + extra;
    // Only the sum is checked: the lowest value is -9223372036855 seconds, which is out of range
    // in microseconds, plus 224192 microseconds, which brings it back to the limit.
    if (total < std::numeric_limits<qint64>::min() || total > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(total);
}

// The form the reader takes back: four digits from year 0 to 9999, a sign and
// six digits outside.
QString yearText(int year)
{
    // Year 987 gives "0987", 12345 gives "+012345" and -5 gives "-000005". Six digits suffice, as
    // 64-bit microseconds reach less than 300000 years from the epoch.
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2")
        .arg(year < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(std::abs(year), 6, 10, QLatin1Char('0'));
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
QString threeDigits(int value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

} // namespace

// Every 64-bit count is accepted. The flag does not shift the count; it only affects how fields
// and text are derived.
Moment Moment::fromMicrosecondsSinceEpoch(qint64 micros, bool utc)
{
    Moment moment;
    moment.m_micros = micros;
    moment.m_utc = utc;
    return moment;
}

Moment Moment::fromMillisecondsSinceEpoch(qint64 millis, bool utc)
{
    // Scaling up can overflow, so a value out of range throws here instead of wrapping around.
    const auto micros = checkedMicros(millis, 1000, 0);
    if (!micros)
        throw RangeError(
            QStringLiteral("%1 milliseconds since the epoch is outside the range of a date").arg(millis));
    return fromMicrosecondsSinceEpoch(*micros, utc);
}

Moment Moment::fromSecondsSinceEpoch(qint64 seconds, bool utc)
{
    const auto micros = checkedMicros(seconds, 1000000, 0);
    if (!micros)
        throw RangeError(
            QStringLiteral("%1 seconds since the epoch is outside the range of a date").arg(seconds));
    return fromMicrosecondsSinceEpoch(*micros, utc);
}

Moment Moment::now()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromMicrosecondsSinceEpoch(micros, false);
}

// Gives none for bad grammar, impossible dates or times and moments out of range; it does not
// throw for them.
std::optional<Moment> Moment::parse(const QString &text)
{
    const auto parts = IsoScanner(text).scan();
    if (!parts)
        return std::nullopt;
    const QDate date(toQDateYear(parts->year), parts->month, parts->day);
    // The scanner lets "2023-02-30" through; the date check refuses it here. A second of 60 is
    // refused as well.
    if (!date.isValid() || parts->hour > 23 || parts->minute > 59 || parts->second > 59)
        return std::nullopt;
    if (!parts->hasZone) {
        const QDateTime local(date, QTime(parts->hour, parts->minute, parts->second), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        // QDateTime resolves only milliseconds, so it gets whole seconds and the fraction is added
        // afterwards in microseconds.
        const auto micros = checkedMicros(local.toMSecsSinceEpoch(), 1000, parts->micros);
        return micros ? std::optional(fromMicrosecondsSinceEpoch(*micros, false)) : std::nullopt;
    }
    if (parts->zoneHours > 23 || parts->zoneMinutes > 59)
        return std::nullopt;
    // "Z" leaves both zone parts at 0, so the offset is 0.
    const qint64 offset = parts->zoneSign * (parts->zoneHours * 3600 + parts->zoneMinutes * 60);
    // The offset is subtracted to reach UTC: "1970-01-01T02:00:00+02:00" gives 7200 - 7200 = 0.
    // The result is marked UTC and the original offset is not kept.
    const qint64 seconds = (date.toJulianDay() - unixEpochJulianDay) * 86400 + parts->hour * 3600 +
                           parts->minute * 60 + parts->second - offset;
    // Six-digit years can pass the date check and still exceed the range, as
    // "+999999-01-01T00:00:00Z" does; they end as none.
    const auto micros = checkedMicros(seconds, 1000000, parts->micros);
    return micros ? std::optional(fromMicrosecondsSinceEpoch(*micros, true)) : std::nullopt;
}

qint64 Moment::millisecondsSinceEpoch() const
{
    return floorDiv(m_micros, 1000);
}

qint64 Moment::secondsSinceEpoch() const
{
    return floorDiv(m_micros, 1000000);
}

Moment::Fields Moment::fields() const
{
    // Rounded down, so that the microsecond part below is never negative: -1 microsecond is
    // millisecond -1 plus 999, shown in UTC as 23:59:59.999999 on 1969-12-31.
    const qint64 millis = millisecondsSinceEpoch();
    const QDateTime dt = m_utc ? QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)
                               : QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {toAstronomicalYear(d.year()), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(),
            int(floorMod(m_micros, 1000))};
}

QString Moment::format(QChar separator) const
{
    const Fields f = fields();
    QString text = yearText(f.year) + QLatin1Char('-') + twoDigits(f.month) + QLatin1Char('-') +
                   twoDigits(f.day) + separator + twoDigits(f.hour) + QLatin1Char(':') + twoDigits(f.minute) +
                   QLatin1Char(':') + twoDigits(f.second) + QLatin1Char('.') + threeDigits(f.millisecond);
    // Three more digits appear only when needed, so the fraction has either three or six digits.
    if (f.microsecond != 0)
        text += threeDigits(f.microsecond);
    // Local time carries no mark, so parse() reads it back in the time zone in force then.
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}

QString Moment::toIsoString() const
{
    return format(QLatin1Char('T'));
}

QString Moment::toString() const
{
    return format(QLatin1Char(' '));
}

int Moment::year() const
{
    // Each of these getters repeats the full calendar conversion. For a local moment the result
    // depends on the system's time zone.
    return fields().year;
}
int Moment::month() const
{
    return fields().month;
}
int Moment::day() const
{
    return fields().day;
}
int Moment::hour() const
{
    return fields().hour;
}
int Moment::minute() const
{
    return fields().minute;
}
int Moment::second() const
{
    return fields().second;
}
