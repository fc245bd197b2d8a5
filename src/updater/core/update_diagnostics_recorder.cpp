#include "updater/core/update_diagnostics_recorder.h"

void UpdateDiagnosticsRecorder::record(UpdateDiagnosticLevel level, const QString &message,
                                       UpdateDiagnosticStage stage, std::exception_ptr error)
{
    if (m_entries.size() >= size_t(UpdateProblemReport::capacity)) {
        m_entries.pop_front();
        ++m_omitted;
    }
    m_entries.push_back({Moment::now().toUtc(), stage, level, message, std::move(error)});
}

void UpdateDiagnosticsRecorder::clear()
{
    m_entries.clear();
    m_omitted = 0;
}

UpdateProblemReport UpdateDiagnosticsRecorder::buildReport(std::optional<QString> appVersion,
                                                           std::exception_ptr error,
                                                           std::optional<QString> stagingPath,
                                                           std::optional<QString> updateVersion) const
{
    return UpdateProblemReport(Moment::now().toUtc(), entries(), m_omitted, std::move(appVersion),
                               std::move(updateVersion), std::move(stagingPath), std::move(error));
}
