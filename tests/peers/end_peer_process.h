#pragma once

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
