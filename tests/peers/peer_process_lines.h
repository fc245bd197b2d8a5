#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>

// Ends a test peer that quits once its standard input closes; one that does
// not within 3 s is killed.
inline void endPeerProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Moves the whole lines of a peer's output from `pending` into `lines`, each
// read as one JSON object; other lines are dropped.
inline void takeJsonLines(QByteArray &pending, QList<QJsonObject> &lines)
{
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QJsonDocument document = QJsonDocument::fromJson(pending.left(end));
        pending.remove(0, end + 1);
        if (document.isObject())
            lines << document.object();
    }
}
