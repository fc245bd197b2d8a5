#include "updater/core/update_dialog_texts.h"

namespace UpdateDialogTexts {

std::optional<QString> getLocalizedString(const std::optional<QString> &templateText,
                                          const QStringList &values)
{
    if (!templateText)
        return std::nullopt;
    QString result;
    QString rest = *templateText;
    for (const QString &value : values) {
        const qsizetype marker = rest.indexOf(QStringLiteral("{}"));
        if (marker < 0)
            break;
        result += rest.left(marker) + value;
        rest = rest.mid(marker + 2);
    }
    return result + rest;
}

QString formatSize(qint64 bytes)
{
    constexpr double kibibyte = 1024.0;
    constexpr double mebibyte = kibibyte * 1024.0;
    constexpr double gibibyte = mebibyte * 1024.0;
    const double value = double(bytes);
    if (value < mebibyte)
        return QString::number(value / kibibyte, 'f', 2) + QStringLiteral(" KB");
    if (value < gibibyte)
        return QString::number(value / mebibyte, 'f', 2) + QStringLiteral(" MB");
    return QString::number(value / gibibyte, 'f', 2) + QStringLiteral(" GB");
}

QString formatDesktopUpdateDateTime(const Moment &instant)
{
    const Moment utc = instant.toUtc();
    return QStringLiteral("%1-%2-%3 %4:%5 UTC")
        .arg(utc.year(), 4, 10, QLatin1Char('0'))
        .arg(utc.month(), 2, 10, QLatin1Char('0'))
        .arg(utc.day(), 2, 10, QLatin1Char('0'))
        .arg(utc.hour(), 2, 10, QLatin1Char('0'))
        .arg(utc.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace UpdateDialogTexts
