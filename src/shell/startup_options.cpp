#include "shell/startup_options.h"

#include "core/app_paths.h"

StartupOptions StartupOptions::fromArguments(const QStringList &arguments)
{
    StartupOptions options;
    options.configurationPath = qEnvironmentVariable("QUORVANE_CONFIG");
    const QString flag = QStringLiteral("--config=");
    for (const QString &argument : arguments) {
        if (argument.startsWith(flag))
            options.configurationPath = argument.mid(flag.size());
    }
    if (options.configurationPath.isEmpty())
        options.configurationPath = AppPaths::assetPath(QStringLiteral("assets/.env.prod"));
    return options;
}
