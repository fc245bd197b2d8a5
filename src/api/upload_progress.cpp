/*
 * Turns the byte counts of an upload into a whole percentage and a KiB text.
 */
#include "api/upload_progress.h"

std::optional<int> uploadPercentage(qint64 sent, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    return qBound(0, qRound(static_cast<double>(sent) * 100.0 / static_cast<double>(total)), 100);
}

QString kibibytes(qint64 bytes)
{
    QString text = QString::number(static_cast<double>(bytes) / 1024.0, 'g', 15);
    // A whole number prints without a point: 2048 bytes give "2", which becomes "2.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
