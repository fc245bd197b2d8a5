/*
 * Turns the command line, a link and the environment into start-up settings. One pass over the
 * arguments fills the options, a later argument replacing an earlier one of its kind. The separate
 * link is applied after that pass, and the bundled configuration fills in last. Routes in whatever
 * form go through `routeOf`, so `openRoute` ends up empty or as a checked location.
 */
#include "shell/startup_options.h"

#include "core/app_paths.h"
#include "core/link_arguments.h"

#include <QUrl>

#include <algorithm>

namespace {

const QString openFlag = QStringLiteral("--open");
const QString linkScheme = QStringLiteral("quorvane");

bool isLocation(const QString &location)
{
    // A second leading slash would make the text a network reference, its first segment read as a
    // host.
    return location.startsWith(u'/') && !location.startsWith(QStringLiteral("//")) &&
           std::none_of(location.cbegin(), location.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

QString StartupOptions::routeOf(const QString &argument)
{
    if (isLocation(argument))
        return argument;
    const QUrl link(argument, QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != linkScheme)
        return {};
    // Kept encoded, so that an escaped "%3F" in the path does not turn into the start of a query.
    QString location = link.path(QUrl::FullyEncoded);
    if (!link.host().isEmpty())
        location.prepend(u'/' + link.host());
    if (link.hasQuery())
        location += u'?' + link.query(QUrl::FullyEncoded);
    return isLocation(location) ? location : QString();
}

StartupOptions StartupOptions::fromArguments(const QStringList &arguments, const QString &link)
{
    StartupOptions options;
    options.configurationPath = qEnvironmentVariable("QUORVANE_CONFIG");
    const QString configFlag = QStringLiteral("--config=");
    // Index 0 is the program's name. "--open" also consumes the argument after it; as the last
    // argument it has no value and is ignored.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument.startsWith(configFlag))
            options.configurationPath = argument.mid(configFlag.size());
        else if (argument == openFlag && index + 1 < arguments.size())
            options.openRoute = routeOf(arguments.at(++index));
        else if (argument.startsWith(openFlag + u'='))
            options.openRoute = routeOf(argument.mid(openFlag.size() + 1));
        else if (argument.startsWith(linkScheme + u':'))
            options.openRoute = routeOf(argument);
    }
    // A link that yields no route still replaces the arguments' one, leaving it empty.
    if (!link.isEmpty())
        options.openRoute = routeOf(link);
    // Also reached by "--config=" with nothing after it.
    if (options.configurationPath.isEmpty())
        options.configurationPath = AppPaths::assetPath(QStringLiteral("assets/.env.prod"));
    return options;
}

QStringList StartupOptions::relaunchArguments(const QStringList &arguments)
{
    return LinkArguments::without(arguments);
}
