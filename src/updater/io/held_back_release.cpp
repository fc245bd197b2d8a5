/*
 * Keeps one held build in memory and, on request, in a small JSON file. The constructor loads the
 * file once; after that, comparisons use only the copy in memory. Holding updates memory before
 * the file, and releasing clears both.
 */
#include "updater/io/held_back_release.h"

#include "core/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

HeldBackRelease::HeldBackRelease(QString path)
    : m_path(std::move(path))
{
    m_build = stored();
}

std::optional<HeldBackRelease::Build> HeldBackRelease::stored() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read; a longer JSON document is cut off, does not parse and so yields
    // no hold.
    const QJsonObject object = QJsonDocument::fromJson(file.read(4096)).object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue build = object.value(QStringLiteral("buildNumber"));
    // The build number must be present as a number or an explicit null; a missing key is
    // undefined, not null, and rejects the file.
    if (!version.isString() || version.toString().isEmpty() || !(build.isNull() || build.isDouble()))
        return std::nullopt;
    return Build{version.toString(),
                 build.isDouble() ? std::optional<qint64>(qint64(build.toDouble())) : std::nullopt};
}

bool HeldBackRelease::holds(const ReleaseDescriptor &descriptor) const
{
    // Both parts must match, so a build held without a number does not match a descriptor that has
    // one.
    return m_build && m_build->version == descriptor.version &&
           m_build->buildNumber == descriptor.buildNumber;
}

void HeldBackRelease::hold(Build build, bool acrossStarts)
{
    // Set before any file work, so the hold counts in this run even when writing fails.
    m_build = build;
    if (!acrossStarts || m_path.isEmpty())
        return;
    const QJsonObject object{{QStringLiteral("version"), build.version},
                             {QStringLiteral("buildNumber"),
                              build.buildNumber ? QJsonValue(double(*build.buildNumber)) : QJsonValue()}};
    QDir().mkpath(QFileInfo(m_path).path());
    // The process id keeps two running instances from writing to the same temporary file. The
    // rename then replaces the old file in one step.
    const QString temporary = m_path + QStringLiteral(".writing-%1").arg(::getpid());
    // A hold that cannot be written lasts for this run, as without a file.
    if (DurableFile::write(temporary, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n',
                           O_CREAT | O_TRUNC) != DurableFile::Outcome::written ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(temporary);
        return;
    }
    // The rename itself survives a power loss only once the folder is synced.
    DurableFile::syncFolder(QFileInfo(m_path).path());
}

void HeldBackRelease::release()
{
    if (!m_build)
        return;
    m_build.reset();
    if (!m_path.isEmpty() && QFile::remove(m_path))
        DurableFile::syncFolder(QFileInfo(m_path).path());
}
