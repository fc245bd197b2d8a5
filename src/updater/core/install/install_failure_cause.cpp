/*
 * Translates install failure causes to and from their names and sorts them by whether a new try
 * can help. Both directions share one list, in which a name's position is the numeric value of its
 * cause.
 */
#include "updater/core/install/install_failure_cause.h"

#include <QStringList>
#include <cerrno>

namespace {

const QStringList &names()
{
    // Must keep the order of the enumeration: diskFull has the value 1 and stands at index 1. A
    // cause added in only one place shifts or loses names.
    static const QStringList list{QStringLiteral("unknown"),         QStringLiteral("diskFull"),
                                  QStringLiteral("exchangeRefused"), QStringLiteral("didNotStart"),
                                  QStringLiteral("interrupted"),     QStringLiteral("filesChanged"),
                                  QStringLiteral("stageRejected"),   QStringLiteral("applicationDidNotEnd"),
                                  QStringLiteral("startedAgain"),    QStringLiteral("fileSystem")};
    return list;
}

} // namespace

namespace InstallFailureCauses {

QString name(InstallFailureCause cause)
{
    // A value outside the list gives an empty text.
    return names().value(int(cause));
}

std::optional<InstallFailureCause> fromName(const QString &name)
{
    // The match is exact and case-sensitive; "unknown" is itself a name and does not give none.
    const qsizetype position = names().indexOf(name);
    if (position < 0)
        return std::nullopt;
    return InstallFailureCause(position);
}

bool recurs(InstallFailureCause cause)
{
    return cause == InstallFailureCause::didNotStart || cause == InstallFailureCause::exchangeRefused;
}

InstallFailureCause ofErrorNumber(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT ? InstallFailureCause::diskFull
                                                          : InstallFailureCause::fileSystem;
}

} // namespace InstallFailureCauses
