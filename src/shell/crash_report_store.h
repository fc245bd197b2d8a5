#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reports of errors that ended the process, kept as files until a later start
// delivers them: one "<event id>.json" per report in a folder that only the
// user can enter (0700), each file readable only by the user (0600).
class CrashReportStore {
public:
    explicit CrashReportStore(QString directory);

    const QString &directory() const { return m_directory; }
    // Writes the event and returns the file's path, or the empty text when it
    // cannot be written. The file appears under its final name only once
    // complete, so a reader never sees half a report.
    QString write(const QJsonObject &event) const;
    // The paths of the kept reports, oldest name first.
    QStringList pending() const;
    // The event of a kept report; none for a file that is too large, is not a
    // JSON object or lacks a valid event id.
    static std::optional<QJsonObject> read(const QString &path);
    static void remove(const QString &path);

    static constexpr qint64 largestReportBytes = 1024 * 1024;

private:
    bool ensureDirectory() const;

    QString m_directory;
};
