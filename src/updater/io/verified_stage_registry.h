#pragma once

#include "updater/core/install/staged_update_provenance.h"
#include "updater/io/update_check_result.h"

#include <QHash>
#include <optional>

// A stage this process sealed and may hand to the native installer.
struct RetainedVerifiedStage {
    QString canonicalStagedRoot;
    StagedUpdateProvenanceState provenanceState;
    UpdateOwnerToken owner;
    qint64 checkId = 0;
};

// The process-wide record of sealed stages, by their resolved paths. Used
// on the UI thread only; entries stay while the process lives.
class VerifiedStageRegistry {
public:
    static VerifiedStageRegistry &instance();

    void retain(const QString &path, RetainedVerifiedStage stage);
    std::optional<RetainedVerifiedStage> find(const QString &path) const;

private:
    QHash<QString, RetainedVerifiedStage> m_stages;
};
