#include "updater/io/newest_release_index.h"

#include "core/durable_file.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/release/release_text_forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <unistd.h>

NewestReleaseIndex::NewestReleaseIndex(QString path)
    : m_path(std::move(path))
{
}

std::optional<Moment> NewestReleaseIndex::stored() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonValue text =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("generatedAt"));
    if (!text.isString())
        return std::nullopt;
    try {
        return ReleaseTextForms::parseInstant(text.toString(), QStringLiteral("newest release index"));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void NewestReleaseIndex::accept(const ReleaseIndex &index) const
{
    if (m_path.isEmpty())
        return;
    const Moment generated = index.generatedAt.value_or(Moment::fromMicrosecondsSinceEpoch(0, true)).toUtc();
    const std::optional<Moment> newest = stored();
    const qint64 newestMicros = newest ? newest->toUtc().microsecondsSinceEpoch() : 0;
    if (newest && generated.microsecondsSinceEpoch() < newestMicros)
        throw UpdateFormatError(
            QStringLiteral("app-archive.json was generated at %1, before the newest release index already "
                           "seen (%2): an older index is refused.")
                .arg(ReleaseTextForms::instantText(generated), ReleaseTextForms::instantText(*newest)));
    if (!index.generatedAt || (newest && generated.microsecondsSinceEpoch() == newestMicros))
        return;
    const QJsonObject object{{QStringLiteral("generatedAt"), ReleaseTextForms::instantText(generated)}};
    QDir().mkpath(QFileInfo(m_path).path());
    const QString temporary = m_path + QStringLiteral(".writing-%1").arg(::getpid());
    // Not kept on a full disk: the next index is then measured against the older date.
    if (DurableFile::write(temporary, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n',
                           O_CREAT | O_TRUNC) != DurableFile::Outcome::written ||
        !DurableFile::rename(temporary, m_path))
        DurableFile::remove(temporary);
}
