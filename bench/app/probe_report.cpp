/*
 * Writes a report as one prefixed line of compact JSON and finds such a line again in captured
 * output, both sides sharing the same prefix.
 */
#include "probe_report.h"

#include "graphics_api_name.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>

namespace {

// The trailing space matters: it keeps a "QUORVANE_BENCH_CUE" line from being taken for a report.
const QByteArray prefix = QByteArrayLiteral("QUORVANE_BENCH ");

} // namespace

void ProbeReport::print(const QJsonObject &figures)
{
    const QByteArray line = prefix + QJsonDocument(figures).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Standard output into a pipe is buffered, so the line is pushed out at once.
    std::fflush(stdout);
}

void ProbeReport::end(QJsonObject figures, const QQuickWindow *window, const QString &error)
{
    figures.insert(QStringLiteral("graphicsApi"), graphicsApiName(window));
    if (!error.isEmpty())
        figures.insert(QStringLiteral("error"), error);
    print(figures);
    QCoreApplication::exit(error.isEmpty() ? 0 : 1);
}

QJsonObject ProbeReport::find(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        // The first prefixed line decides. If its JSON does not parse, the result is empty and
        // later lines are not tried.
        if (line.startsWith(prefix))
            return QJsonDocument::fromJson(line.mid(prefix.size())).object();
    }
    return {};
}
