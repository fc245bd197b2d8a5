// Ends its process the way a fatal fault would, with error reporting hooked
// in: "throw" lets an exception leave main, "fatal" calls qFatal. The second
// argument is the crash-report folder.
#include "core/failures.h"
#include "shell/error_reporter.h"

#include <QCoreApplication>

#include <sys/resource.h>

int main(int argc, char *argv[])
{
    // The test expects the abort; a core file would only litter.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    ErrorReporter &reporter = ErrorReporter::instance();
    reporter.init(
        {QStringLiteral("http://publickey@127.0.0.1:9/42"), QStringLiteral("9.9.9"), arguments.at(2), false});
    reporter.installProcessHooks();
    reporter.addBreadcrumb(QStringLiteral("test"), QStringLiteral("before the end"));
    if (arguments.at(1) == QLatin1String("fatal"))
        qFatal("helper hit a fatal error with Bearer helper-secret");
    throw StateError(QStringLiteral("helper gave up"));
}
