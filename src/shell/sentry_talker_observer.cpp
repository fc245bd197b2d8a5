/*
 * Passes logger callbacks straight to the error reporter and keeps nothing itself. Log lines are
 * sanitized here before they become breadcrumbs, while error entries go on whole to
 * captureLogEntry.
 */
#include "shell/sentry_talker_observer.h"

#include "shell/error_reporter.h"
#include "shell/message_sanitizer.h"

SentryTalkerObserver::SentryTalkerObserver(ErrorReporter &reporter)
    : m_reporter(reporter)
{
}

SentryTalkerObserver::SentryTalkerObserver()
    : SentryTalkerObserver(ErrorReporter::instance())
{
}

void SentryTalkerObserver::onLog(const LogEntry &entry)
{
    m_reporter.addBreadcrumb(QStringLiteral("talker"), MessageSanitizer::sanitize(entry.formatted()),
                             ErrorReporter::levelFor(entry.level));
}

void SentryTalkerObserver::onError(const LogEntry &entry)
{
    m_reporter.captureLogEntry(entry);
}
