#include "core/moment.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --q;
    return q;
}

qint64 floorMod(qint64 value, qint64 divisor) { return value - floorDiv(value, divisor) * divisor; }

const QRegularExpression &isoPattern()
{
    // date, then optionally a time with an optional fraction, then an optional zone
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]\d{6}|\d{4})-(\d\d)-(\d\d))"
        R"((?:[T ](\d\d)(?::(\d\d)(?::(\d\d)(?:[.,](\d+))?)?)?)"
        R"((Z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    return pattern;
}

// First six digits of a fraction of a second, as microseconds; further digits are cut.
int fractionToMicros(const QString &digits)
{
    int micros = 0;
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < digits.size() ? digits.at(i).digitValue() : 0);
    return micros;
}

std::optional<int> zoneOffsetSeconds(const QString &zone)
{
    if (zone == QLatin1String("Z"))
        return 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    if (year < 0 && year >= -9999)
        return QStringLiteral("-%1").arg(-year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2").arg(year < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(year), 6, 10,
                                                                                          QLatin1Char('0'));
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
QString threeDigits(int value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

} // namespace

Moment Moment::fromMicrosecondsSinceEpoch(qint64 micros, bool utc)
{
    Moment moment;
    moment.m_micros = micros;
    moment.m_utc = utc;
    return moment;
}

Moment Moment::fromMillisecondsSinceEpoch(qint64 millis, bool utc)
{
    return fromMicrosecondsSinceEpoch(millis * 1000, utc);
}

Moment Moment::fromSecondsSinceEpoch(qint64 seconds, bool utc)
{
    return fromMicrosecondsSinceEpoch(seconds * 1000000, utc);
}

Moment Moment::now()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromMicrosecondsSinceEpoch(micros, false);
}

std::optional<Moment> Moment::parse(const QString &text)
{
    const auto match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const int fraction = fractionToMicros(match.captured(7));

    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * 1000 + fraction, false);
    }
    const auto offset = zoneOffsetSeconds(zone);
    if (!offset)
        return std::nullopt;
    const QDateTime utc(date, time, Qt::UTC);
    const qint64 millis = utc.toMSecsSinceEpoch() - qint64(*offset) * 1000;
    return fromMicrosecondsSinceEpoch(millis * 1000 + fraction, true);
}

qint64 Moment::millisecondsSinceEpoch() const { return floorDiv(m_micros, 1000); }

qint64 Moment::secondsSinceEpoch() const { return floorDiv(m_micros, 1000000); }

Moment::Fields Moment::fields() const
{
    const qint64 millis = millisecondsSinceEpoch();
    const QDateTime dt = m_utc ? QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)
                               : QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(),
            int(floorMod(m_micros, 1000))};
}

QString Moment::format(QChar separator) const
{
    const Fields f = fields();
    QString text = yearText(f.year) + QLatin1Char('-') + twoDigits(f.month) + QLatin1Char('-') + twoDigits(f.day) +
                   separator + twoDigits(f.hour) + QLatin1Char(':') + twoDigits(f.minute) + QLatin1Char(':') +
                   twoDigits(f.second) + QLatin1Char('.') + threeDigits(f.millisecond);
    if (f.microsecond != 0)
        text += threeDigits(f.microsecond);
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}

QString Moment::toIsoString() const { return format(QLatin1Char('T')); }

QString Moment::toString() const { return format(QLatin1Char(' ')); }

int Moment::year() const { return fields().year; }
int Moment::month() const { return fields().month; }
int Moment::day() const { return fields().day; }
int Moment::hour() const { return fields().hour; }
int Moment::minute() const { return fields().minute; }
int Moment::second() const { return fields().second; }
