#pragma once

#include <QStringList>
#include <optional>

// The programs the update helper starts (the application, as its child) and
// the processes it waits for.
class HelperChildProcess {
public:
    static bool alive(qint64 processId);
    static std::optional<int> exitStatus(qint64 processId);
    static qint64 spawn(const QString &program, const QStringList &arguments, const QString &folder,
                        const QString &token);
};
