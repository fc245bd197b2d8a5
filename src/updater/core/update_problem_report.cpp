#include "updater/core/update_problem_report.h"

#include "updater/core/errors/update_error.h"
#include "updater/core/release/release_text_forms.h"

#include <QRegularExpression>
#include <functional>

UpdateProblemReport::UpdateProblemReport(Moment generatedAt, std::vector<UpdateDiagnosticEntry> entries,
                                         qint64 omittedEntries, std::optional<QString> appVersion,
                                         std::optional<QString> updateVersion,
                                         std::optional<QString> stagingPath, std::exception_ptr error)
    : m_generatedAt(generatedAt)
    , m_omittedEntries(omittedEntries)
    , m_appVersion(std::move(appVersion))
    , m_updateVersion(std::move(updateVersion))
    , m_stagingPath(std::move(stagingPath))
    , m_error(std::move(error))
{
    const size_t excess = entries.size() > size_t(capacity) ? entries.size() - size_t(capacity) : 0;
    m_entries.assign(entries.begin() + qsizetype(excess), entries.end());
    m_omittedEntries += qint64(excess);
}

namespace {

const QRegularExpression &authorizationHeaderPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(\b(authorization)\s*:\s*([^\r\n,;]+?)(?=\s+[A-Za-z0-9_-]*(?:token|signature|password|secret|credentials?|key)[A-Za-z0-9_-]*\s*[=:]|[\r\n,;]|$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &secretAssignmentPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(\b([A-Za-z0-9_-]*(?:token|signature|password|secret|authorization|credentials?|key)[A-Za-z0-9_-]*)\s*([=:])\s*([^&\s,;]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A bare bearer credential, outside any header ("Bearer abc.def").
const QRegularExpression &bearerPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(bearer)\s+(?!<redacted>)[A-Za-z0-9._~+/=-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The user information of an address ("https://user:password@host").
const QRegularExpression &userInfoPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.-]*://)[^/\s@]+@)"));
    return pattern;
}

QString replaceAll(const QString &text, const QRegularExpression &pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        result += replacement(match);
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

QString timestampText(const Moment &moment)
{
    return ReleaseTextForms::instantText(moment);
}

QString upperLevel(UpdateDiagnosticLevel level)
{
    return UpdateDiagnosticEntry::levelName(level).toUpper();
}

} // namespace

QString UpdateProblemReport::redact(const QString &text)
{
    const QString redacted = QStringLiteral("<redacted>");
    QString result =
        replaceAll(text, authorizationHeaderPattern(), [&](const QRegularExpressionMatch &match) {
            return match.captured(1) + QStringLiteral(": ") + redacted;
        });
    result = replaceAll(result, secretAssignmentPattern(), [&](const QRegularExpressionMatch &match) {
        const bool colon = match.captured(2) == QLatin1String(":");
        return match.captured(1) + (colon ? QStringLiteral(": ") : QStringLiteral("=")) + redacted;
    });
    result = replaceAll(result, bearerPattern(), [&](const QRegularExpressionMatch &match) {
        return match.captured(1) + QLatin1Char(' ') + redacted;
    });
    return replaceAll(result, userInfoPattern(), [&](const QRegularExpressionMatch &match) {
        return match.captured(1) + redacted + QLatin1Char('@');
    });
}

QString UpdateProblemReport::toPlainText() const
{
    QStringList lines;
    lines << QStringLiteral("Update Problem Report")
          << QStringLiteral("Generated: ") + timestampText(m_generatedAt)
          << QStringLiteral("Package version: ") + redact(packageVersion())
          << QStringLiteral("Platform: ") + redact(platform())
          << QStringLiteral("Channel: ") + redact(channel());
    const auto optionalLine = [&lines](const QString &label, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            lines << label + QStringLiteral(": ") + redact(*value);
    };
    optionalLine(QStringLiteral("App version"), m_appVersion);
    optionalLine(QStringLiteral("Update version"), m_updateVersion);
    optionalLine(QStringLiteral("Staging path"), m_stagingPath);
    lines << QStringLiteral("Failure: ") + redact(updateFailureText(m_error)) << QString()
          << QStringLiteral("Diagnostics:");
    if (m_omittedEntries > 0)
        lines << QStringLiteral("Entries omitted: %1 older entries").arg(m_omittedEntries);
    for (const UpdateDiagnosticEntry &entry : m_entries) {
        lines << QStringLiteral("[%1] %2 %3: %4")
                     .arg(timestampText(entry.timestamp), upperLevel(entry.level),
                          UpdateDiagnosticEntry::stageName(entry.stage), redact(entry.message));
        if (entry.error)
            lines << QStringLiteral("  Error: ") + redact(updateFailureText(entry.error));
    }
    QString text = lines.join(QLatin1Char('\n'));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}
