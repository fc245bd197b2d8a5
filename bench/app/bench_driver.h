#pragma once

#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <vector>

// What the three application benchmarks share when they print.
namespace BenchDriver {

// The first positive integer argument, or `fallback`.
int runsFromArguments(const QStringList &arguments, int fallback);
QTextStream &out();
// "12.3 MB" of kibibytes.
QString megabytes(double kibibytes);
// "1.42 (goal at most 1.5: met)"; without a goal only the ratio.
QString ratioText(double ratio, double goal = 0);
// Prints the error of a report and answers true when it has one.
bool failed(const QJsonObject &report);
std::vector<double> figures(const std::vector<QJsonObject> &reports, const QString &key);

} // namespace BenchDriver
