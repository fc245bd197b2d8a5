/*
 * Finds the running version by asking the platform first and reading the version file beside the
 * executable only when the platform gives no answer.
 */
#include "updater/io/current_version_reader.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/json/update_json_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::optional<QString> versionFileText(const UpdateJsonValue &value)
{
    // A JSON null counts as an absent part, not as text.
    if (value.isNull())
        return std::nullopt;
    return value.textForm();
}

} // namespace

CurrentVersionReader::CurrentVersionReader(DesktopUpdaterPlatform *platform, QString executablePath)
    : m_platform(platform)
    , m_executablePath(std::move(executablePath))
{
}

QString CurrentVersionReader::versionFilePath(const QString &executablePath)
{
    // Links are resolved first: started through /usr/bin/app pointing to /opt/app/app, it looks
    // under /opt/app. The canonical path is empty when the file does not exist, and then the given
    // path serves.
    const QString resolved = QFileInfo(executablePath).canonicalFilePath();
    const QString directory = QFileInfo(resolved.isEmpty() ? executablePath : resolved).absolutePath();
    return QDir(directory).filePath(QStringLiteral("data/assets/version.json"));
}

QCoro::Task<DesktopVersionInfo> CurrentVersionReader::currentVersionInfo()
{
    const std::optional<DesktopUpdaterPlatform::VersionAnswer> answer =
        co_await m_platform->getCurrentVersionInfo();
    // Any answer is final, even one lacking a part; the file is not consulted to complete it.
    if (answer)
        co_return DesktopVersionInfo::fromParts(answer->value(QStringLiteral("version")),
                                                answer->value(QStringLiteral("buildNumber")));
    co_return readVersionFile();
}

DesktopVersionInfo CurrentVersionReader::readVersionFile() const
{
    const QString path = versionFilePath(m_executablePath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open version file: ") + file.errorString(), path);
    const UpdateJsonValue document = UpdateJsonReader::parse(file.readAll());
    document.toObject(QStringLiteral("version.json"));
    // The file spells its key "build_number", while the platform's answer uses "buildNumber".
    return DesktopVersionInfo::fromParts(versionFileText(document.member(QStringLiteral("version"))),
                                         versionFileText(document.member(QStringLiteral("build_number"))));
}
