#pragma once

#include <QFunctionPointer>
#include <QString>

// A part of the client built as a module of its own and loaded on first use,
// so that a start that never needs it does not load its libraries. The module
// takes its base classes from the executable (cmake/loaded_module_exports.list).
class LoadableModule {
public:
    // The module's entry point, looked up in lib/ beside the executable (a
    // bundle) and, for an executable of the build tree, in the build's module
    // folder. Null when it cannot be
    // loaded; `failure` then holds each loader's reason. A loaded module stays
    // loaded for the process.
    static QFunctionPointer resolve(const QString &name, const char *entryPoint, QString *failure);
    // The entry point of the module file at `path`; null when it cannot be
    // loaded, with the loader's reason in `failure`.
    static QFunctionPointer resolveAt(const QString &path, const char *entryPoint, QString *failure);
};
