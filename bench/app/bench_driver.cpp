/*
 * Helpers the benchmarks share: they read the run count, format figures, and collect them from
 * reports, all printing through one stdout stream.
 */
#include "bench_driver.h"

int BenchDriver::runsFromArguments(const QStringList &arguments, int fallback)
{
    // mid(1) skips the program's name; with the arguments "0 x 7" both 0 and x are passed over and
    // 7 is the answer.
    for (const QString &argument : arguments.mid(1)) {
        bool read = false;
        const int runs = argument.toInt(&read);
        if (read && runs > 0)
            return runs;
    }
    return fallback;
}

QTextStream &BenchDriver::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString BenchDriver::megabytes(double kibibytes)
{
    // Divides by 1024, so 12595 gives "12.3 MB".
    return QString::number(kibibytes / 1024, 'f', 1) + QStringLiteral(" MB");
}

QString BenchDriver::ratioText(double ratio, double goal)
{
    const QString text = QString::number(ratio, 'f', 2);
    if (goal <= 0)
        return text;
    return text + QStringLiteral(" (goal at most %1: %2)").arg(goal).arg(ratio <= goal ? "met" : "missed");
}

bool BenchDriver::failed(const QJsonObject &report)
{
    if (!report.contains(QStringLiteral("error")))
        return false;
    out() << "  a run failed: " << report.value(QStringLiteral("error")).toString() << "\n";
    out().flush();
    return true;
}

std::vector<double> BenchDriver::figures(const std::vector<QJsonObject> &reports, const QString &key)
{
    std::vector<double> values;
    // A report without the key adds 0, so the values stay in step with the reports.
    for (const QJsonObject &report : reports)
        values.push_back(report.value(key).toDouble());
    return values;
}
