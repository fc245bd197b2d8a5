/*
 * Gives Qt's offscreen platform a made-up set of screens through a JSON file whose path is put
 * into QT_QPA_PLATFORM. Text such as a test's option becomes a screen in parse(), and use() lays a
 * list of them out from left to right.
 */
#include "peers/offscreen_screens.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

void OffscreenScreens::use(const QList<OffscreenScreen> &screens, bool frames)
{
    // The comparison is exact, so a value that already names a configuration file is left alone,
    // also the one set below by an earlier call.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        return;
    QJsonArray list;
    int x = 0;
    for (const OffscreenScreen &screen : screens) {
        // The scale goes into the DPI, not the pixel ratio: a scale of 2 gives 192 over a base of
        // 96, while width and height stay in device pixels.
        list.append(QJsonObject{{"name", screen.name},
                                {"x", x},
                                {"y", 0},
                                {"width", screen.width},
                                {"height", screen.height},
                                {"logicalDpi", qRound(96 * screen.scale)},
                                {"logicalBaseDpi", 96},
                                {"dpr", 1.0}});
        // After a screen 1366 wide at 0, the next begins at 2366.
        x += screen.width + 1000;
    }
    // The platform reads the file while the application object is made; it goes
    // when the process ends.
    static QTemporaryFile file(QDir::temp().filePath(QStringLiteral("quorvane-offscreen-XXXXXX.json")));
    if (!file.open())
        qFatal("the offscreen screens cannot be written: %s", qPrintable(file.errorString()));
    file.resize(0);
    file.write(QJsonDocument(QJsonObject{{"windowFrameMargins", frames}, {"screens", list}}).toJson());
    // The platform opens the file by its name, so the buffered text has to be on disk before then.
    file.flush();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(file.fileName()).toUtf8());
}

OffscreenScreen OffscreenScreens::parse(const QString &name, const QString &text)
{
    // The anchors refuse leading or trailing text, and "1366x768@" fails too, because an @ needs a
    // number after it.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)(?:@(\\d+(?:\\.\\d+)?))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const double scale = match.captured(3).isEmpty() ? 1.0 : match.captured(3).toDouble();
    return {name, match.captured(1).toInt(), match.captured(2).toInt(), scale};
}
