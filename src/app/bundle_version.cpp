/*
 * Asks the install record for the version of the executable's folder and yields its display text,
 * or an empty string when there is none or reading throws.
 */
#include "app/bundle_version.h"

#include "core/logger.h"
#include "updater/native/install_transaction_record.h"

#include <QCoreApplication>

#include <cstdio>

QString BundleVersion::text()
{
    try {
        return InstallTransactionRecord::treeVersion(QCoreApplication::applicationDirPath())
            .displayText()
            .value_or(QString());
    } catch (...) {
        // Written to stderr because ClientMain asks for the version before AppStartup, which owns
        // the Logger, exists.
        std::fprintf(stderr, "Quorvane cannot read its version file: %s\n",
                     qPrintable(describeError(std::current_exception())));
        return {};
    }
}
