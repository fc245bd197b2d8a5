/*
 * Keeps sealed stages in one hash shared by the process; retaining a path again replaces its
 * entry, and a lookup hands out a copy.
 */
#include "updater/io/verified_stage_registry.h"

VerifiedStageRegistry &VerifiedStageRegistry::instance()
{
    static VerifiedStageRegistry registry;
    return registry;
}

void VerifiedStageRegistry::retain(const QString &path, RetainedVerifiedStage stage)
{
    m_stages.insert(path, std::move(stage));
}

std::optional<RetainedVerifiedStage> VerifiedStageRegistry::find(const QString &path) const
{
    const auto it = m_stages.constFind(path);
    if (it == m_stages.cend())
        return std::nullopt;
    return *it;
}
