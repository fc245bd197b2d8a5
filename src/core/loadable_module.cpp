#include "core/loadable_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

QFunctionPointer LoadableModule::resolve(const QString &name, const char *entryPoint, QString *failure)
{
    const QStringList paths{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib/") + name),
                            QDir(QStringLiteral(QUORVANE_MODULE_DIR)).filePath(name)};
    QStringList failures;
    for (const QString &path : paths) {
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (const QFunctionPointer entry = library.resolve(entryPoint))
            return entry;
        failures << library.errorString();
    }
    if (failure)
        *failure = failures.join(QStringLiteral("; "));
    return nullptr;
}
