/*
 * Reduces an archive entry name to a clean relative path or refuses it: "a\.\b//c" becomes
 * "a/b/c".
 */
#include "updater/core/install/archive_path.h"

#include "updater/core/errors/update_unsafe_path_error.h"

#include <QRegularExpression>

QString normalizeArchivePath(const QString &name)
{
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[a-zA-Z]:"));
    QStringList kept;
    bool climbs = false;
    for (const QString &segment : slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        // Refused rather than resolved, so "a/../b" fails although it would stay inside the
        // folder.
        if (segment == QLatin1String(".."))
            climbs = true;
        kept << segment;
    }
    // Tested on the unsplit text, because the split has already dropped a leading slash.
    if (climbs || slashed.startsWith(QLatin1Char('/')) || drive.match(slashed).hasMatch())
        throw UpdateUnsafePathError(QStringLiteral("Unsafe update path: ") + name);
    return kept.join(QLatin1Char('/'));
}
