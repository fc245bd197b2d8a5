/*
 * Finds a module's entry point by trying candidate paths in order, the bundle's first. resolve()
 * gathers one reason for each path that failed and reports them only when none worked; on success
 * `failure` is left untouched.
 */
#include "core/loadable_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

QFunctionPointer LoadableModule::resolve(const QString &name, const char *entryPoint, QString *failure)
{
    const QString applicationDir = QCoreApplication::applicationDirPath();
    QStringList paths{QDir(applicationDir).filePath(QStringLiteral("lib/") + name)};
    // The build's own folder serves only the build's executables: an installed
    // copy never loads code from a path that exists only on the build machine.
    const QString buildDir = QFileInfo(QStringLiteral(QUORVANE_MODULE_DIR)).path();
    // The added slash keeps a sibling folder out: with modules in /b/modules, /b/bin qualifies but
    // /b-old/bin does not.
    if (applicationDir.startsWith(buildDir + QLatin1Char('/')))
        paths << QDir(QStringLiteral(QUORVANE_MODULE_DIR)).filePath(name);
    QStringList failures;
    for (const QString &path : paths) {
        QString reason;
        if (const QFunctionPointer entry = resolveAt(path, entryPoint, &reason))
            return entry;
        failures << reason;
    }
    if (failure)
        *failure = failures.join(QStringLiteral("; "));
    return nullptr;
}

QFunctionPointer LoadableModule::resolveAt(const QString &path, const char *entryPoint, QString *failure)
{
    QLibrary library(path);
    // Symbols are bound at load time, so a missing one fails here with a reason instead of at a
    // later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // resolve() loads the library on demand, and destroying the QLibrary object does not unload
    // it, so the returned pointer stays valid.
    if (const QFunctionPointer entry = library.resolve(entryPoint))
        return entry;
    if (failure)
        *failure = library.errorString();
    return nullptr;
}
