#pragma once

#include "updater/core/install/staged_update_provenance.h"

#include <QString>

// The file-system steps of the application folder's swap: the copy of the
// stage's application tree, its flush and check, the exchange of the two
// folders, and putting the previous tree back. A step that fails throws
// SwapFailure, with a full disk told as such.
class FolderTreeSteps {
public:
    static void flushTree(const QString &root);
    static void setAside(const QString &incoming, const QString &previous);
    static void exchangePaths(const QString &first, const QString &second);
    static void copyTree(const QString &stage, const QString &target);
    static void verifyCopy(const QString &target, const StagedUpdateProvenance &provenance);
    static int putBack(const QString &previous, const QString &folder, bool exchange);
};
