#pragma once

#include "updater/core/update_problem_report.h"

#include <deque>

// The bounded history of what the updater did: the newest 80 entries and a
// count of those pushed out since the last clear.
class UpdateDiagnosticsRecorder {
public:
    void record(UpdateDiagnosticLevel level, const QString &message, UpdateDiagnosticStage stage,
                std::exception_ptr error = nullptr);
    void clear();

    std::vector<UpdateDiagnosticEntry> entries() const { return {m_entries.begin(), m_entries.end()}; }
    qint64 omittedCount() const { return m_omitted; }

    // A snapshot of the current entries, generated now.
    UpdateProblemReport buildReport(std::optional<QString> appVersion, std::exception_ptr error,
                                    std::optional<QString> stagingPath,
                                    std::optional<QString> updateVersion) const;

private:
    std::deque<UpdateDiagnosticEntry> m_entries;
    qint64 m_omitted = 0;
};
