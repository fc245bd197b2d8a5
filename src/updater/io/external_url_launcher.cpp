/*
 * Starts a program with a web address as its single argument and turns a refused scheme, a failed
 * start, a crash or a non-zero exit into an exception. The default launcher only supplies the
 * program name. The checks run in order: scheme first, then start, then the result.
 */
#include "updater/io/external_url_launcher.h"

#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_process_error.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <memory>

QCoro::Task<> defaultExternalUrlLauncher(QUrl url)
{
    co_await launchExternalUrl(QStringLiteral("xdg-open"), std::move(url));
}

QCoro::Task<> launchExternalUrl(QString program, QUrl url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw UpdateArgumentError(QStringLiteral("url"), QStringLiteral("Only http(s) URLs can be opened."));
    const QStringList arguments{QString::fromLatin1(url.toEncoded())};
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    co_await qCoro(*process).start();
    // The value -1 sets no time limit; the coroutine stays suspended until the program ends.
    co_await qCoro(*process).waitForFinished(-1);
    const bool started = process->error() != QProcess::FailedToStart;
    // A failed start or a crash has no usable exit code and counts as -1, so the single test below
    // covers every failure.
    const int exitCode = process->exitStatus() == QProcess::NormalExit && started ? process->exitCode() : -1;
    if (exitCode != 0)
        throw UpdateProcessError(program, arguments, exitCode,
                                 QString::fromLocal8Bit(process->readAllStandardOutput()) +
                                     QLatin1Char('\n') +
                                     QString::fromLocal8Bit(process->readAllStandardError()) +
                                     (started ? QString() : process->errorString()));
}
