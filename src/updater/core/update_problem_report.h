#pragma once

#include "updater/core/update_diagnostic_entry.h"

#include <optional>
#include <vector>

// A snapshot of the updater's recent history around one failure, as plain
// text for a support request. Everything that may carry a credential is
// redacted when the text is written.
class UpdateProblemReport {
public:
    static constexpr int capacity = 80;

    // Keeps the newest `capacity` entries and counts the rest as omitted.
    UpdateProblemReport(Moment generatedAt, std::vector<UpdateDiagnosticEntry> entries, qint64 omittedEntries,
                        std::optional<QString> appVersion, std::optional<QString> updateVersion,
                        std::optional<QString> stagingPath, std::exception_ptr error);

    static QString packageVersion() { return QStringLiteral("3.1.6"); }
    static QString platform() { return QStringLiteral("linux"); }
    static QString channel() { return QStringLiteral("stable"); }

    const Moment &generatedAt() const { return m_generatedAt; }
    const std::vector<UpdateDiagnosticEntry> &entries() const { return m_entries; }
    qint64 omittedEntries() const { return m_omittedEntries; }
    const std::optional<QString> &appVersion() const { return m_appVersion; }
    const std::optional<QString> &updateVersion() const { return m_updateVersion; }
    const std::optional<QString> &stagingPath() const { return m_stagingPath; }
    const std::exception_ptr &error() const { return m_error; }

    QString toPlainText() const;

    // Blanks authorization header values and the values of secret-looking
    // assignments, bearer credentials and the user information of addresses.
    static QString redact(const QString &text);

private:
    Moment m_generatedAt;
    std::vector<UpdateDiagnosticEntry> m_entries;
    qint64 m_omittedEntries = 0;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_updateVersion;
    std::optional<QString> m_stagingPath;
    std::exception_ptr m_error;
};
