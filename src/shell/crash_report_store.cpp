/*
 * Keeps crash reports as one JSON file per event in a private folder. A report is written under a
 * temporary name and then renamed; a later start lists the files with pending, loads each with
 * read and deletes it with remove. The event id ties the steps together: it names the file, and
 * both write and read reject an event without a well-formed one.
 */
#include "shell/crash_report_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// The pattern must match the whole text: exactly 32 digits or letters a to f, in lower case. As
// the id becomes a file name, this also keeps slashes and dots out of the path.
bool isEventId(const QString &text)
{
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return id.match(text).hasMatch();
}

} // namespace

CrashReportStore::CrashReportStore(QString directory)
    : m_directory(std::move(directory))
{
}

bool CrashReportStore::ensureDirectory() const
{
    QDir folder(m_directory);
    if (!folder.exists() && !QDir().mkpath(m_directory))
        return false;
    // A folder made earlier, or by mkpath under the umask, is narrowed again.
    return QFile::setPermissions(m_directory, ownerOnlyFolder);
}

QString CrashReportStore::write(const QJsonObject &event) const
{
    const QString eventId = event.value(QStringLiteral("event_id")).toString();
    if (!isEventId(eventId) || !ensureDirectory())
        return {};
    const QString path = m_directory + QLatin1Char('/') + eventId + QStringLiteral(".json");
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    // The permissions are given at creation, so a new file is never open to others, not even
    // briefly. Truncating clears what an interrupted write left.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnlyFile))
        return {};
    const QByteArray bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
    // A short write, as on a full disk, counts as a failure, and flush brings out errors still
    // hidden in the buffer.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // QFile::rename doesn't replace an existing file, so a second report with the same id returns
    // the empty text and the first one stays.
    if (!written || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return {};
    }
    return path;
}

QStringList CrashReportStore::pending() const
{
    QStringList paths;
    const QDir folder(m_directory);
    // The filter passes over unfinished files, whose names end in ".json.part".
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

std::optional<QJsonObject> CrashReportStore::read(const QString &path)
{
    QFile file(path);
    // A missing file has size 0 and is turned away by open. A file of exactly 1048576 bytes is
    // still read.
    if (file.size() > largestReportBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(largestReportBytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !isEventId(document.object().value(QStringLiteral("event_id")).toString()))
        return std::nullopt;
    return document.object();
}

void CrashReportStore::remove(const QString &path)
{
    QFile::remove(path);
}
